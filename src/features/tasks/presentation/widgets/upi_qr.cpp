/*
 * The link is encoded once, when the widget is built, and painting only reads the stored code.
 * Each paint fills the white rounded box, renders the modules into an image measured in device
 * pixels, and copies that image to the centre unscaled. A null code leaves the plain white box.
 */
#include "features/tasks/presentation/widgets/upi_qr.h"

#include <QImage>
#include <QPainter>
#include <cmath>

#include "core/design/design_utils.h"

UpiQr::UpiQr(const UpiRequest& request, int size, QWidget* parent)
    : QWidget(parent), code_(codeFor(request)) {
  setObjectName(QStringLiteral("upi-qr"));
  setAccessibleName(QStringLiteral("UPI QR code for this payment"));
  setFixedSize(size, size);
}

QrCode UpiQr::codeFor(const UpiRequest& request) {
  return encodeQr(upiAppUri(UpiApp::other, request).toEncoded());
}

void UpiQr::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawPath(roundedPath(QRectF(rect()), kRadius));
  if (code_.isNull()) return;

  // Whole device pixels per module: a fractional module would blur its edges into grey, which
  // scanners misread. The code shrinks to the largest whole size that fits and stays centred.
  const qreal dpr = devicePixelRatioF();
  const int room = int(std::floor(kCode * dpr));
  // For a code 33 modules wide at a ratio of 1.5, room is 150, a module is 4 pixels and the side
  // is 132. The minimum of 1 keeps a very dense code drawable, though it may then exceed kCode.
  const int module = std::max(1, room / code_.size);
  const int side = module * code_.size;
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter modules(&image);
    for (int y = 0; y < code_.size; ++y)
      for (int x = 0; x < code_.size; ++x)
        if (code_.dark(x, y)) modules.fillRect(x * module, y * module, module, module, Qt::black);
  }
  image.setDevicePixelRatio(dpr);
  // Rounded in device pixels before it is divided back, so the image starts on a whole pixel: (174
  // - 132) / 2 = 21 pixels, or 14 logical ones at 1.5.
  const int offset = int(std::round((width() * dpr - side) / 2));
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QPointF(offset / dpr, offset / dpr), image);
}
