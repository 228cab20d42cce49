/*
 * Keeps one steady picture on screen while newer frames arrive. setFrame(), resizeEvent() and
 * showEvent() lead to want(), which turns the current frame into a request (address and decode
 * width) and records it in wanted_. advance() decides whether that request may start, start()
 * launches the download and the 500 ms gate, and loaded() files the result under shown_ or failed_
 * before calling advance() again. Requests that arrive in between overwrite wanted_, so there is
 * no queue to drain.
 */
#include "features/browser/presentation/widgets/brivo_frame_image.h"

#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>

#include "core/design/app_palette.h"
#include "core/design/brand.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/network/network_providers.h"
#include "core/utils/log.h"

namespace {
constexpr qreal kMascotSize = 72;
constexpr qreal kBrokenIconSize = 32;
}  // namespace

BrivoFrameImage::BrivoFrameImage(std::optional<BrowserFrame> frame, FrameWidth width, Fit fit,
                                 QWidget* parent)
    : QWidget(parent), frame_(std::move(frame)), width_(width), fit_(fit) {
  setObjectName(QStringLiteral("frame-image"));
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  mascot_ = new BrivoMascot(BrivoPose::browsing, kMascotSize, true, this);
  mascot_->setAttribute(Qt::WA_TransparentForMouseEvents);
  syncPlaceholder();
}

BrivoFrameImage::~BrivoFrameImage() = default;

// Works in physical pixels, rounded up. A logical width of 390 at ratio 2 needs 780 and gets 800;
// 500 at ratio 3 needs 1500 and gets the largest, 1200. The negated comparison also turns away
// NaN, which a plain "pixels < 1" would let through.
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
  // The base is put in front as it is, with no slash added, so one of the two parts has to bring
  // it.
  if (!address.startsWith(QLatin1String("http"))) address.prepend(baseUrl);
  std::optional<int> served;
  switch (width) {
    case FrameWidth::screen:
      // With no known screen width the address carries no width parameter.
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

void BrivoFrameImage::setFrame(std::optional<BrowserFrame> frame) {
  if (frame == frame_) return;
  // Clearing the frame does not clear the picture: want() returns at once without a frame, and
  // what was shown stays.
  frame_ = std::move(frame);
  want();
}

void BrivoFrameImage::setCornerRadius(qreal radius) {
  radius_ = radius;
  update();
}

std::optional<QString> BrivoFrameImage::shownAddress() const {
  return shown_ ? std::optional(shown_->address) : std::nullopt;
}

std::optional<QString> BrivoFrameImage::loadingAddress() const {
  return loading_ ? std::optional(loading_->address) : std::nullopt;
}

std::optional<FramePictureRequest> BrivoFrameImage::requestFor(const BrowserFrame& frame) const {
  ProviderContainer* container = ProviderScope::of(this);
  if (!container) return std::nullopt;
  // A picture is asked for once the view has been given its place.
  if (width_ != FrameWidth::original && width() <= 1) return std::nullopt;
  const QWidget* top = window();
  const std::optional<double> screenWidth =
      top && top->width() > 0 ? std::optional<double>(top->width()) : std::nullopt;
  const double ratio = devicePixelRatioF();
  const QString address =
      addressOf(frame, width_, *container->read(apiBaseUrlProvider), screenWidth, ratio);
  std::optional<int> decodeWidth;
  if (width_ != FrameWidth::original) {
    // Decoded at the size it is drawn at (the zoomable page's grows as it zooms, up to the served
    // width), so that painting copies pixels and scales nothing.
    const int served =
        width_ == FrameWidth::zoom
            ? kZoomWidth
            : servedWidthFor(screenWidth.value_or(width()), ratio).value_or(kZoomWidth);
    // A view 360 wide at ratio 2 in a window 400 wide is served 800 pixels but decoded at 720. The
    // minimum keeps the decode from exceeding what was served.
    decodeWidth = std::min(int(std::ceil(width() * ratio)), served);
  }
  return FramePictureRequest{address, decodeWidth};
}

void BrivoFrameImage::want() {
  if (!frame_) return;
  const auto request = requestFor(*frame_);
  // The decode width is part of the request, so a resize can make a new request for an unchanged
  // address.
  if (!request || request == wanted_) return;
  wanted_ = request;
  if (!shown_ && !loading_ && !failed_) {
    // The first picture is asked for at once.
    if (isVisible()) start(*request);
    return;
  }
  advance();
}

void BrivoFrameImage::advance() {
  // A view out of sight (the card under the live browser) fetches nothing until it shows.
  if (loading_ || gate_.isActive() || !isVisible()) return;
  if (!wanted_ || wanted_ == shown_ || wanted_ == failed_) return;
  start(*wanted_);
}

void BrivoFrameImage::start(const FramePictureRequest& request) {
  ProviderContainer* container = ProviderScope::of(this);
  if (!container) return;
  // Set before the fetch begins, because loaded() drops a result that does not match loading_.
  loading_ = request;
  gate_ = clockOf(this)->singleShot(kGate, [self = QPointer(this)] {
    if (!self) return;
    // The handle is dropped first, since advance() returns while the gate is active. With a 200 ms
    // download the next start comes at 500 ms, from here; with an 800 ms one it comes at 800 ms,
    // from loaded().
    self->gate_ = TimerHandle();
    self->advance();
  });
  detach(fetch(QPointer(this), container->read(framePicturesProvider), request), "frame picture");
}

// Static, with its arguments taken by value, so that the coroutine holds what it needs across the
// wait. The widget may be destroyed meanwhile; the QPointer is then null and the result is
// discarded.
QCoro::Task<> BrivoFrameImage::fetch(QPointer<BrivoFrameImage> self,
                                     std::shared_ptr<FramePictures> pictures,
                                     FramePictureRequest request) {
  std::optional<QImage> image;
  try {
    image = co_await pictures->load(request);
  } catch (const std::exception& e) {
    // A frame that cannot be had is skipped; the next one is tried.
    logLine(QStringLiteral("[frames] frame picture skipped: ") + errorText(e));
  }
  if (self) self->loaded(request, std::move(image));
}

void BrivoFrameImage::loaded(const FramePictureRequest& request, std::optional<QImage> image) {
  if (request != loading_) return;
  loading_.reset();
  if (!image) {
    failed_ = request;
    // The broken look is for a view with nothing to show; a later failure leaves the old picture
    // in place.
    if (picture_.isNull()) broken_ = true;
  } else {
    shown_ = request;
    picture_ = *image;
    // The cached copy must go with its source: paintEvent() compares sizes only and would go on
    // drawing the old frame.
    scaled_ = QImage();
    broken_ = false;
  }
  syncPlaceholder();
  update();
  advance();
}

void BrivoFrameImage::syncPlaceholder() {
  const bool placeholder = picture_.isNull() && !broken_;
  mascot_->setVisible(placeholder);
  if (placeholder) {
    const QSize hint = mascot_->sizeHint();
    mascot_->setGeometry(
        QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
  }
}

// The scale comes from the width. A 1200x800 picture in a 300x100 view is drawn 300x200 from the
// top, its lower half cut off; with Fit::contain the scale drops from 0.25 to 0.125, giving
// 150x100 centred at x = 75.
QRectF BrivoFrameImage::pictureRect() const {
  if (picture_.isNull() || width() <= 0 || height() <= 0) return {};
  const QSizeF size = picture_.size();
  qreal scale = width() / size.width();
  if (fit_ == Fit::contain) scale = std::min(scale, height() / size.height());
  const QSizeF drawn = size * scale;
  const qreal left = (width() - drawn.width()) / 2;
  const qreal top = fit_ == Fit::contain ? (height() - drawn.height()) / 2 : 0;
  return QRectF(QPointF(left, top), drawn);
}

void BrivoFrameImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box = rect();
  if (radius_ > 0) {
    QPainterPath clip;
    clip.addRoundedRect(box, radius_, radius_);
    p.setClipPath(clip);
  }
  const AppPalette palette = AppPalette::of(this);
  if (!picture_.isNull()) {
    const QRectF target = pictureRect();
    // Compared in physical pixels, as the decode width is, so a match means a copy without
    // scaling.
    const QSize pixels = (target.size() * devicePixelRatioF()).toSize();
    if (pixels == picture_.size()) {
      p.drawImage(target, picture_);
    } else if (pixels.width() < picture_.width()) {
      // Smaller than decoded (the zoomable page at normal size): scaled once per size and kept.
      if (scaled_.size() != pixels)
        scaled_ = picture_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      p.drawImage(target, scaled_);
    } else {
      // Larger than decoded, for example just after the view grew: the old picture is stretched
      // until the sharper one arrives.
      p.drawImage(target, picture_);
    }
    return;
  }
  p.fillRect(box, palette.cardHigh);
  if (broken_) {
    const QRectF icon(box.center() - QPointF(kBrokenIconSize, kBrokenIconSize) / 2,
                      QSizeF(kBrokenIconSize, kBrokenIconSize));
    paintIcon(p, icon, BrivoIcon::brokenImage, palette.muted, kBrokenIconSize, IconStyle::outlined);
  }
}

void BrivoFrameImage::resizeEvent(QResizeEvent*) {
  syncPlaceholder();
  want();
}

void BrivoFrameImage::showEvent(QShowEvent*) {
  want();
  // If the request was recorded while hidden, want() sees no change and starts nothing, so the
  // first download has to be started here.
  if (!shown_ && !loading_ && !failed_ && wanted_)
    start(*wanted_);
  else
    advance();
}
