#include "features/browser/presentation/widgets/browser_frame_view.h"

#include <QPainter>
#include <QPainterPath>

#include "core/design/app_palette.h"
#include "core/design/brand.h"
#include "core/widgets/pulsing_dot.h"
#include "features/browser/presentation/widgets/brivo_frame_image.h"

namespace {
constexpr qreal kFrameMascotSize = 64;
constexpr int kBadgeInset = 8;
}  // namespace

int browserFrameHeight(BrowserFrameSize size) {
  return size == BrowserFrameSize::thumb ? 112 : 176;
}

BrowserFrameView::BrowserFrameView(std::optional<BrowserFrame> frame, BrowserFrameSize size,
                                   bool live, QWidget* parent)
    : QWidget(parent),
      size_(size),
      live_(live),
      mascot_(new BrivoMascot(BrivoPose::browsing, kFrameMascotSize, true, this)),
      dots_(new WaitingDots(this)),
      badge_(new LiveBadge(this)) {
  setObjectName(QStringLiteral("browser-frame"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setInputs(std::move(frame), size, live);
}

void BrowserFrameView::setInputs(std::optional<BrowserFrame> frame, BrowserFrameSize size,
                                 bool live) {
  size_ = size;
  live_ = live;
  setFixedHeight(browserFrameHeight(size));
  if (frame && !image_) {
    // Made with the first frame and kept, so that later frames swap in without a placeholder.
    image_ =
        new BrivoFrameImage(std::nullopt, FrameWidth::screen, BrivoFrameImage::Fit::width, this);
    image_->setCornerRadius(kRadius);
    image_->show();
    // A new child is stacked above its older siblings, so the picture would otherwise cover the
    // badge.
    badge_->raise();
  }
  frame_ = std::move(frame);
  // Without a frame the image view is not told; place() hides it and it keeps its last picture for
  // the next frame.
  if (image_ && frame_) image_->setFrame(frame_);
  place();
}

void BrowserFrameView::place() {
  if (image_) {
    image_->setGeometry(rect());
    image_->setVisible(frame_.has_value());
  }
  const bool framed = frame_.has_value();
  // At most one of the picture, the mascot and the dots shows: a frame wins, then live picks the
  // mascot and not live the dots.
  mascot_->setVisible(!framed && live_);
  dots_->setVisible(!framed && !live_);
  const QSize m = mascot_->sizeHint();
  mascot_->setGeometry(QRect(QPoint((width() - m.width()) / 2, (height() - m.height()) / 2), m));
  const QSize d = dots_->sizeHint();
  dots_->setGeometry(QRect(QPoint((width() - d.width()) / 2, (height() - d.height()) / 2), d));
  badge_->setVisible(live_);
  const QSize b = badge_->sizeHint();
  // Measured from the right edge: in a box 300 wide, a badge 50 wide starts at x = 242.
  badge_->setGeometry(QRect(QPoint(width() - kBadgeInset - b.width(), kBadgeInset), b));
  update();
}

void BrowserFrameView::resizeEvent(QResizeEvent*) { place(); }

void BrowserFrameView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette palette = AppPalette::of(this);
  // Half a pixel inwards, so that the 1-pixel border centred on this line is not cut by the
  // widget's edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill = palette.secondary;
  // Multiplied rather than set, so that any transparency the palette colour already has is kept.
  fill.setAlphaF(fill.alphaF() * 0.5);
  QColor border = palette.hairline;
  border.setAlphaF(border.alphaF() * 0.6);
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  p.drawRoundedRect(box, kRadius, kRadius);
}
