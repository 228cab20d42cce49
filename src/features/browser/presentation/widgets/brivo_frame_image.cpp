#include "features/browser/presentation/widgets/brivo_frame_image.h"

#include <array>
#include <cmath>

std::optional<int> BrivoFrameImage::servedWidthFor(double logicalWidth, double devicePixelRatio) {
  static constexpr std::array<int, 3> kServed{400, 800, 1200};
  const double pixels = std::ceil(logicalWidth * devicePixelRatio);
  if (!(pixels >= 1)) return std::nullopt;
  for (const int served : kServed)
    if (served >= pixels) return served;
  return kServed.back();
}

QString BrivoFrameImage::withWidth(const QString& address, std::optional<int> width) {
  if (!width) return address;
  return address + (address.contains(u'?') ? QStringLiteral("&w=") : QStringLiteral("?w=")) +
         QString::number(*width);
}

QString BrivoFrameImage::addressOf(const BrowserFrame& frame, FrameWidth width,
                                   const QString& baseUrl, std::optional<double> screenWidth,
                                   double devicePixelRatio) {
  QString address = frame.imagePath();
  if (!address.startsWith(QLatin1String("http"))) address.prepend(baseUrl);
  std::optional<int> served;
  switch (width) {
    case FrameWidth::screen:
      if (screenWidth) served = servedWidthFor(*screenWidth, devicePixelRatio);
      break;
    case FrameWidth::zoom:
      served = kZoomWidth;
      break;
    case FrameWidth::original:
      break;
  }
  return withWidth(address, served);
}
