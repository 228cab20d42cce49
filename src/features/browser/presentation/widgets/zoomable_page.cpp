/*
 * Shows a browser frame that can be zoomed and moved, and passes taps and scrolls on it to
 * handlers as fractions of the page. Two spaces are in use: view points, where the mouse is, and
 * page points, where the page has its size at scale 1; view = page * scale_ + translation_.
 * Changes of zoom or position go through setTransform, which clamps them and has place() lay out
 * the picture. An overlay on top paints the tap ring and the hint.
 */
#include "features/browser/presentation/widgets/zoomable_page.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/design/motion.h"
#include "core/design/text_style.h"
#include "features/browser/presentation/widgets/brivo_frame_image.h"

namespace {
// A press that moves less than this is a click.
constexpr qreal kClickSlop = 4;
constexpr qreal kRingRadius = 18;
// Pixels one notch of the wheel stands for, as a drag.
constexpr qreal kWheelStep = 60;
}  // namespace

// Above the picture: the tap ring and the zoom hint, which take no input.
class ZoomOverlay final : public QWidget {
 public:
  explicit ZoomOverlay(ZoomablePage* page) : QWidget(page), page_(page) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    page_->paintOverlay(p);
  }

 private:
  // The page is also the parent of this widget, so the pointer stays valid for as long as the
  // overlay exists.
  ZoomablePage* page_;
};

ZoomablePage::ZoomablePage(BrowserFrame frame, FrameWidth width, QWidget* parent)
    : QWidget(parent),
      image_(new BrivoFrameImage(std::move(frame), width, BrivoFrameImage::Fit::width, this)),
      overlay_(nullptr),
      zoom_(new ClockAnimation(this, kZoomDuration)) {
  overlay_ = new ZoomOverlay(this);
  setObjectName(QStringLiteral("zoomable-page"));
  setAttribute(Qt::WA_AcceptTouchEvents);
  // Keeps the picture from taking the mouse events that the page handles itself.
  image_->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(zoom_, &ClockAnimation::valueChanged, this, [this](double t) {
    // Both values use the same eased k, so scale and translation arrive together.
    const double k = Ease::outCubic(t);
    setTransform(fromScale_ + (toScale_ - fromScale_) * k,
                 fromTranslation_ + (toTranslation_ - fromTranslation_) * k);
  });
}

void ZoomablePage::setFrame(const BrowserFrame& frame) { image_->setFrame(frame); }

void ZoomablePage::setHandlers(TapHandler tap, ScrollHandler scroll) {
  tap_ = std::move(tap);
  scroll_ = std::move(scroll);
  // The hint's wording depends on which handlers are set.
  overlay_->update();
}

QString ZoomablePage::hintText() const {
  // Scrolling is tested first, so a page with both handlers gets the text that names both actions.
  if (scroll_) return QStringLiteral("Tap the page, drag to scroll");
  if (tap_) return QStringLiteral("Pinch to zoom, then tap the check");
  return QStringLiteral("Pinch or double-tap to zoom");
}

void ZoomablePage::setTransform(qreal scale, QPointF translation) {
  scale_ = std::clamp<qreal>(scale, 1, kMaxScale);
  // The page always covers the view: no empty border when zoomed in.
  const qreal minX = width() - width() * scale_, minY = height() - height() * scale_;
  // At width 400 and scale 1.5 the x translation may run from -200 to 0; at scale 1 both bounds
  // are 0, which pins the page in place. The std::min keeps the lower bound from exceeding the
  // upper one, as std::clamp requires.
  translation_ = QPointF(std::clamp<qreal>(translation.x(), std::min<qreal>(0, minX), 0),
                         std::clamp<qreal>(translation.y(), std::min<qreal>(0, minY), 0));
  place();
  update();
}

void ZoomablePage::zoomAbout(const QPointF& point, qreal scale) {
  // Clamped here as well, because the translation below must be worked out for the scale that will
  // really be used.
  const qreal next = std::clamp<qreal>(scale, 1, kMaxScale);
  const QPointF pagePoint = (point - translation_) / scale_;
  // Keeps the page point under the given point where it is. From scale 1 without translation to
  // scale 2 about (100, 50), the translation becomes (-100, -50). The clamp in setTransform may
  // still shift it at the page's edges.
  setTransform(next, point - pagePoint * next);
}

void ZoomablePage::animateTo(qreal scale, QPointF translation) {
  // The start is the transform of this moment, so a zoom begun during another goes on from where
  // the page is. All four values must be set before the animation runs, since its handler reads
  // them.
  fromScale_ = scale_;
  fromTranslation_ = translation_;
  toScale_ = scale;
  toTranslation_ = translation;
  zoom_->setValue(0);
  if (animationsDisabled(this)) {
    setTransform(scale, translation);
    return;
  }
  zoom_->forward();
}

void ZoomablePage::place() {
  overlay_->setGeometry(rect());
  overlay_->raise();
  overlay_->update();
  // The picture is resized to the scaled size rather than painted through a transform.
  // toAlignedRect rounds outwards, so rounding leaves no uncovered strip at the border.
  image_->setGeometry(QRectF(translation_, QSizeF(size()) * scale_).toAlignedRect());
}

// The old translation may be out of range for the new size, so it is clamped again.
void ZoomablePage::resizeEvent(QResizeEvent*) { setTransform(scale_, translation_); }

QRectF ZoomablePage::pageRect() const {
  const QRectF picture = image_->pictureRect();
  // The picture's rectangle is measured in the scaled widget; dividing by scale_ brings it into
  // page space. While it is empty, the whole view stands for the page.
  if (!picture.isEmpty()) return QRectF(picture.topLeft() / scale_, picture.size() / scale_);
  return QRectF(QPointF(0, 0), QSizeF(size()));
}

QPointF ZoomablePage::fractionsAt(const QPointF& point) const {
  // At scale 2 with translation (-100, -50), the view point (300, 150) is page point (200, 100);
  // on a 400 x 200 page that gives (0.5, 0.5). Points outside the page are clamped to its edge.
  const QPointF pagePoint = (point - translation_) / scale_;
  const QRectF page = pageRect();
  return QPointF(std::clamp<qreal>((pagePoint.x() - page.left()) / page.width(), 0, 1),
                 std::clamp<qreal>((pagePoint.y() - page.top()) / page.height(), 0, 1));
}

void ZoomablePage::tapAt(const QPointF& point) {
  if (width() <= 0 || height() <= 0) return;
  ring_ = point;
  overlay_->update();
  ringTimer_ = clockOf(this)->singleShot(kRingLife, [this, at = point] {
    // A later tap elsewhere has its own ring, which this timer must not remove.
    if (ring_ == at) {
      ring_.reset();
      overlay_->update();
    }
  });
  const QPointF f = fractionsAt(point);
  tap_(f.x(), f.y());
}

void ZoomablePage::endScroll(QPointF total) {
  const QRectF page = pageRect();
  if (page.width() <= 0 || page.height() <= 0) return;
  if (std::hypot(total.x(), total.y()) < kMinScrollDrag) return;
  // The movement is in page space and positive downwards: 50 px down on a page 200 px high is
  // passed on as 0.25. Drags shorter than kMinScrollDrag never get here.
  scroll_(total.x() / page.width(), total.y() / page.height());
}

void ZoomablePage::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressAt_ = event->position();
  lastMove_ = event->position();
  drag_ = {};
  moved_ = false;
  event->accept();
}

void ZoomablePage::mouseMoveEvent(QMouseEvent* event) {
  if (!pressAt_ || !(event->buttons() & Qt::LeftButton)) return;
  const QPointF delta = event->position() - lastMove_;
  lastMove_ = event->position();
  // Once set, this stays until the next press, so a drag that returns to its start is not a tap.
  // An offset of (3, 1) sums to 4 and is still a click, (3, 2) is not.
  if ((event->position() - *pressAt_).manhattanLength() > kClickSlop) moved_ = true;
  if (panning()) {
    if (scale_ > 1) setTransform(scale_, translation_ + delta);
  } else {
    // A vertical drag: only its vertical movement counts, in page space.
    drag_ += QPointF(0, delta.y() / scale_);
  }
  event->accept();
}

void ZoomablePage::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressAt_) return QWidget::mouseReleaseEvent(event);
  // Ends the press, so later moves are ignored until a new one.
  pressAt_.reset();
  if (!moved_) {
    if (tap_) tapAt(event->position());
  } else if (!panning() && scroll_) {
    const QPointF total = drag_;
    drag_ = {};
    endScroll(total);
  }
  event->accept();
}

void ZoomablePage::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (tap_) {
    // Both clicks are taps on the page; a double click does not zoom here.
    mousePressEvent(event);
    return;
  }
  const QPointF at = event->position();
  // From scale 1 this translation keeps the clicked point in place, since at - at * s equals -at *
  // (s - 1).
  if (scale_ > kHintScale)
    animateTo(1, {});
  else
    animateTo(kDoubleTapScale, -at * (kDoubleTapScale - 1));
  event->accept();
}

void ZoomablePage::wheelEvent(QWheelEvent* event) {
  // Qt reports 120 units for one notch of a common wheel; finer devices give fractions of a notch.
  const qreal notches = event->angleDelta().y() / 120.0;
  const qreal pixels =
      !event->pixelDelta().isNull() ? event->pixelDelta().y() : notches * kWheelStep;
  if (event->modifiers() & Qt::ControlModifier) {
    // One notch up multiplies the scale by 1.25 and one down divides by it, so opposite turns
    // cancel out within the limits.
    zoomAbout(event->position(), scale_ * std::pow(1.25, notches));
    event->accept();
    return;
  }
  if (panning()) {
    if (scale_ > 1) setTransform(scale_, translation_ + QPointF(0, pixels));
    event->accept();
    return;
  }
  // The wheel moves the remote page as a drag would: turning it up brings the top into view.
  wheel_ += pixels / scale_;
  wheelTimer_ = clockOf(this)->singleShot(kWheelQuiet, [this] {
    // Takes the sum and clears it in one step, so the next turn of the wheel starts from zero.
    const qreal total = std::exchange(wheel_, 0);
    endScroll(QPointF(0, total));
  });
  event->accept();
}

bool ZoomablePage::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      // The gesture reports a relative change: a value of 0.1 enlarges the current scale by a
      // tenth.
      zoomAbout(gesture->position(), scale_ * (1 + gesture->value()));
      return true;
    }
  }
  return QWidget::event(event);
}

void ZoomablePage::paintOverlay(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette palette = AppPalette::of(this);
  if (ring_) {
    QColor fill = palette.primary;
    fill.setAlphaF(0.28);
    p.setPen(QPen(palette.primary, 2));
    p.setBrush(fill);
    p.drawEllipse(*ring_, kRingRadius, kRingRadius);
  }
  if (!hintShown()) return;
  // The hint pill at the bottom right.
  QFont font = TextStyle{.size = 12}.font();
  const QString text = hintText();
  const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
  // Beyond the text, the 36 px hold 10 before the icon, 16 for it, 4 between icon and text, and 6
  // at the end. This is why the text starts at 30.
  const QSizeF pill(textWidth + 16 + 20, 30);
  const QRectF box(QPointF(width() - pill.width() - 12, height() - pill.height() - 12), pill);
  p.setPen(QPen(palette.hairline, 1));
  p.setBrush(palette.card);
  p.drawRoundedRect(box, pill.height() / 2, pill.height() / 2);
  paintIcon(p, QRectF(box.left() + 10, box.center().y() - 8, 16, 16), BrivoIcon::zoomIn,
            palette.muted, 16, IconStyle::outlined);
  p.setFont(font);
  p.setPen(palette.muted);
  p.drawText(QRectF(box.left() + 30, box.top(), textWidth + 2, box.height()),
             Qt::AlignVCenter | Qt::AlignLeft, text);
}
