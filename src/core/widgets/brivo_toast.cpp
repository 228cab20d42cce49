/*
 * Shows a short message at the top of a window and removes it after a time or a tap. BrivoToast
 * checks the text, drops the toast on screen and creates a ToastView, which places itself over the
 * overlay and starts its timer and entrance. The timer and a mouse release both end in leave(),
 * which plays the motion backwards; when that ends, the done callback hides and deletes the view.
 * The shared current_ pointer tells which toast is the latest.
 */
#include "core/widgets/brivo_toast.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

#include "core/design/app_theme.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/design/shadows.h"
#include "core/design/styled_text.h"
#include "core/text/readable_text.h"
#include "core/widgets/modal_overlay.h"

namespace {

constexpr qreal kRadius = 18;
constexpr qreal kMark = 18;
constexpr qreal kGap = 10;
constexpr int kPadH = 16;
constexpr int kPadV = 12;

QList<BoxShadow> toastShadow(const AppPalette& p) {
  const bool dark = brightnessOf(p) == Brightness::dark;
  // The top byte is the alpha: about 60% in dark themes, where a shadow is harder to see, and 16%
  // in light ones.
  return {{QColor::fromRgba(dark ? 0x99000000 : 0x29141413), {0, 12}, 30, -12}};
}

}  // namespace

Clock::Duration toastDuration(ToastKind kind) {
  return kind == ToastKind::error ? Clock::Duration(4200) : Clock::Duration(2600);
}

QColor toastColor(ToastKind kind, const AppPalette& p) {
  switch (kind) {
    case ToastKind::success:
      return p.green;
    case ToastKind::error:
      return p.danger;
    case ToastKind::info:
      return p.muted;
    case ToastKind::notice:
      return p.violet;
  }
  // Reached only by a value outside the enumerators.
  return p.muted;
}

ToastView::ToastView(QWidget* overlay, const QString& text, ToastKind kind,
                     std::function<void(ToastView*)> done)
    : QWidget(overlay),
      overlay_(overlay),
      text_(text),
      kind_(kind),
      done_(std::move(done)),
      label_(new StyledText(
          text, TextStyle{.size = 13, .lineHeight = 1.35},
          [](const AppPalette& p) { return p.ink; }, this)),
      effect_(new OverflowEffect(this)),
      motion_(new ClockAnimation(this, kEnter)) {
  setObjectName(QStringLiteral("brivo-toast"));
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(text);
  label_->setMaxLines(3);
  // Lets taps on the text reach the toast itself.
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  motion_->setReverseDuration(kLeave);
  // A widget's own painting is clipped to its rectangle, so the shadow is drawn by the effect,
  // which gets margins for it.
  effect_->setUnderlay([this](QPainter& p, const QRectF& r) {
    paintBoxShadows(p, r, kRadius, toastShadow(AppPalette::of(this)));
  });
  // The dark palette serves for both themes here, since only the shadow's colour depends on the
  // palette, not its offset, blur or spread.
  effect_->setMargins(shadowExtent(toastShadow(AppPalette::dark())));
  setGraphicsEffect(effect_);
  connect(motion_, &ClockAnimation::valueChanged, this, &ToastView::applyMotion);
  // Reports only an exit begun by leave(), and only while the overlay and the parent still exist.
  connect(motion_, &ClockAnimation::dismissed, this, [this] {
    if (leaving_ && overlay_ && parentWidget() && done_) done_(this);
  });
  if (overlay_) overlay_->installEventFilter(this);
  // applyMotion uses the height, so the geometry comes first. Both run before the toast is shown,
  // so its first frame has the starting opacity and offset.
  place();
  applyMotion();
  QWidget::show();
  raise();
  // A live region: screen readers announce the text as it appears.
  QAccessibleEvent announce(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&announce);
  // The time includes the entrance: an info toast has 2600 ms, of which 260 go to sliding in.
  timer_ = clockOf(this)->singleShot(timeOnScreen(), [this] { leave(); });
  motion_->forward();
}

// The timer's callback holds this, so it must not fire after the toast is gone.
ToastView::~ToastView() { timer_.cancel(); }

qreal ToastView::motion() const { return motion_->value(); }

void ToastView::applyMotion() {
  const qreal eased = Ease::outCubic(motion_->value());
  effect_->setOpacity(eased);
  // The toast drops in from 40% of its height above its place. At 50 px high it starts 20 px up;
  // at motion 0.5 the eased value is 0.875 and 2.5 px remain.
  effect_->setTranslation(QPointF(0, -0.4 * height() * (1.0 - eased)));
}

void ToastView::leave() {
  if (leaving_) return;  // a second tap while leaving changes nothing
  leaving_ = true;
  timer_.cancel();
  motion_->reverse();
}

// In a 360 px overlay the toast is 328 wide and the text gets 328 - 32 - 18 - 10 = 268. The floor
// of 1 keeps the text width positive in a very narrow overlay, and the mark's height sets the
// least height.
QSize ToastView::sizeHint() const {
  const int w = overlay_ ? std::min(overlay_->width() - 2 * kSideMargin, kMaxWidth) : kMaxWidth;
  const int textWidth = std::max(1, int(w - 2 * kPadH - kMark - kGap));
  const int textHeight = label_->heightForWidth(textWidth);
  return QSize(w, std::max<int>(textHeight, kMark) + 2 * kPadV);
}

void ToastView::place() {
  if (!overlay_) return;
  const QSize s = sizeHint();
  const int top = safeAreaInsets(overlay_).top() + kTopMargin;
  setGeometry((overlay_->width() - s.width()) / 2, top, s.width(), s.height());
  const int textX = kPadH + int(kMark + kGap);
  label_->setGeometry(textX, kPadV, s.width() - textX - kPadH, s.height() - 2 * kPadV);
}

// The toast is not in a layout, so it follows the overlay's width by watching its resizes. The
// event still goes on to the overlay.
bool ToastView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == overlay_ && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

// Accepting the press makes Qt send the matching release here, and keeps the tap from what lies
// beneath.
void ToastView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void ToastView::mouseReleaseEvent(QMouseEvent* event) {
  // A tap, or the end of a drag up or down: either way the toast goes.
  event->accept();
  leave();
}

void ToastView::paintEvent(QPaintEvent*) {
  const AppPalette pal = AppPalette::of(this);
  const QColor tint = toastColor(kind_, pal);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the 1 px outline inside the widget.
  const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius);
  p.fillPath(shape, ColorFade::fade(pal.card, 0.92));
  p.setPen(QPen(ColorFade::fade(tint, 0.35), 1));
  p.drawPath(shape);
  // The mark sits beside the first line of text.
  const qreal lineBox = 13 * 1.35;
  // The line box is 17.55 px, less than the 18 px mark, so the offset is held at 0 instead of
  // turning negative.
  const QRectF mark(kPadH, kPadV + std::max<qreal>(0, (lineBox - kMark) / 2), kMark, kMark);
  // A notice is a bare icon in the tint; the other kinds get a filled disc with a glyph in the
  // card colour.
  if (kind_ == ToastKind::notice) {
    paintIcon(p, mark, BrivoIcon::notifications, tint, kMark);
    return;
  }
  p.setPen(Qt::NoPen);
  p.setBrush(tint);
  p.drawEllipse(mark);
  const BrivoIcon glyph = kind_ == ToastKind::success ? BrivoIcon::check
                          : kind_ == ToastKind::error ? BrivoIcon::priorityHigh
                                                      : BrivoIcon::infoI;
  paintIcon(p, mark, glyph, pal.card, 13);
}

// A QPointer turns null when the view is destroyed along with its overlay, so hide() cannot reach
// a deleted toast.
QPointer<ToastView> BrivoToast::current_;

void BrivoToast::show(QWidget* context, const QString& text, ToastKind kind) {
  QWidget* overlay = overlayHostOf(context);
  if (!overlay) return;
  showIn(overlay, text, kind);
}

// The text is checked before hide(), so a blank message leaves the current toast alone. A blank
// error still shows, with the fallback text, so that a failure is not silent.
void BrivoToast::showIn(QWidget* overlay, const QString& text, ToastKind kind) {
  if (!overlay) return;
  QString shown = readableTitle(text);
  if (shown.trimmed().isEmpty()) {
    if (kind != ToastKind::error) return;  // the toast already on screen stays
    shown = QString::fromLatin1(kToastFallbackText);
  }
  hide();
  current_ = new ToastView(overlay, shown, kind, [](ToastView* view) {
    // An older toast's exit never clears a newer one.
    if (current_ == view) current_ = nullptr;
    view->QWidget::hide();
    // This runs inside a signal of the toast's own animation, so deletion waits for the event
    // loop.
    view->deleteLater();
  });
}

void BrivoToast::error(QWidget* context, const QString& text) {
  show(context, text, ToastKind::error);
}

void BrivoToast::success(QWidget* context, const QString& text) {
  show(context, text, ToastKind::success);
}

void BrivoToast::hide() {
  ToastView* view = current_;
  current_ = nullptr;
  if (!view) return;
  view->QWidget::hide();
  view->deleteLater();
}

ToastView* BrivoToast::current() { return current_; }
