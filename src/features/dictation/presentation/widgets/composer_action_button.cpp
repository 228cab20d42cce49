#include "features/dictation/presentation/widgets/composer_action_button.h"

#include <QPainter>
#include <QtMath>

#include "core/design/app_palette.h"
#include "core/design/contrast.h"
#include "core/design/design_context.h"
#include "core/design/lucide_icon.h"
#include "core/design/mascot_orb.h"

namespace {

// How much of the quiet fill covers the orb of a disabled button. Dimmed only as far as other
// disabled marks are (to 45 %), the pale mascot under the muted microphone made a muddy blob of
// both on the dark theme.
constexpr qreal kOrbVeil = 0.82;

QColor quietFill(const AppPalette& p) { return p.cardHigh; }

}  // namespace

// The quiet fill, nearly whole, over the orb of a disabled button: the orb shows as a trace and
// the muted microphone reads on it.
class ComposerActionButton::Veil final : public QWidget {
 public:
  explicit Veil(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(roundedPath(QRectF(rect()), 14),
               ColorFade::fade(quietFill(AppPalette::of(this)), kOrbVeil));
  }
};

// ---- ComposerActionButton

ComposerActionButton::ComposerActionButton(ComposerAction action, std::function<void()> onTap,
                                           bool enabled, bool busy, QWidget* parent)
    : Tappable(parent), action_(action), enabled_(enabled), busy_(busy) {
  setAttribute(Qt::WA_TranslucentBackground);
  // A tap on the composer's buttons keeps the field's focus.
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(sizeHint());
  orb_ = new MascotOrb(MascotState::listening, kOrb, this);
  orb_->setAttribute(Qt::WA_TransparentForMouseEvents);
  orb_->move((kSize - orb_->width()) / 2, (kSize - orb_->height()) / 2);
  // The orb draws its halo through its own effect, so a disabled button dims it under a veil.
  veil_ = new Veil(this);
  veil_->setGeometry(rect());
  icon_ = new LucideIcon(LucidePaths::mic, 20, {}, 2, this);
  icon_->move((kSize - icon_->width()) / 2, (kSize - icon_->height()) / 2);
  fill_ = new ClockAnimation(this, kChange);
  fill_->setValue(enabled ? 1 : 0);
  connect(fill_, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  spin_ = new ClockAnimation(this, Clock::Duration(900));
  connect(spin_, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
    if (enabled_ && onTap) onTap();
  });
  sync(false);
}

void ComposerActionButton::setLook(ComposerAction action, bool enabled, bool busy) {
  if (action == action_ && enabled == enabled_ && busy == busy_) return;
  action_ = action;
  enabled_ = enabled;
  busy_ = busy;
  sync(true);
}

void ComposerActionButton::setKeys(QString micKey, QString sendKey) {
  micKey_ = std::move(micKey);
  sendKey_ = std::move(sendKey);
  setObjectName(action_ == ComposerAction::mic ? micKey_ : sendKey_);
}

void ComposerActionButton::sync(bool animate) {
  const bool mic = action_ == ComposerAction::mic;
  setObjectName(mic ? micKey_ : sendKey_);
  const QString label = mic ? QStringLiteral("Hold to talk to Brivo") : QStringLiteral("Send");
  setToolTip(label);
  setAccessibleName(label);
  setCursor(enabled_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  orb_->setVisible(mic && !busy_);
  veil_->setVisible(mic && !busy_ && !enabled_);
  veil_->raise();
  icon_->setPaths(mic ? LucidePaths::mic : LucidePaths::arrowUp, mic ? 2 : 2.4);
  const bool enabled = enabled_;
  icon_->setColorFn([enabled, mic](const AppPalette& p) {
    if (!enabled) return p.muted;
    // Over the listening orb the button's light ink can vanish (the light theme's pale peach):
    // the microphone takes whichever of the two inks reads on it.
    if (mic)
      return readableOn({p.onPrimary, p.primary}, MascotOrb::colorFor(MascotState::listening, p),
                        3);
    return p.onPrimary;
  });
  icon_->setVisible(!busy_);
  icon_->raise();
  if (animate && isVisible() && !animationsDisabled(this)) {
    enabled_ ? fill_->forward() : fill_->reverse();
  } else {
    fill_->setValue(enabled_ ? 1 : 0);
  }
  if (busy_ && isVisible())
    spin_->repeat();
  else
    spin_->stop();
  update();
}

void ComposerActionButton::showEvent(QShowEvent* event) {
  Tappable::showEvent(event);
  if (busy_) spin_->repeat();
}

void ComposerActionButton::hideEvent(QHideEvent* event) {
  spin_->stop();
  Tappable::hideEvent(event);
}

void ComposerActionButton::paintEvent(QPaintEvent*) {
  const AppPalette pal = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath shape = roundedPath(QRectF(rect()), 14);
  p.fillPath(shape, lerpColor(quietFill(pal), pal.primary, fill_->value()));
  if (enabled_) paintInk(p, shape, pal.onPrimary);
  if (busy_) {
    const QColor ink = enabled_ ? pal.onPrimary : pal.muted;
    QPen pen(ink, 2.2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const QRectF ring = QRectF(rect()).adjusted(13, 13, -13, -13);
    const int start = qRound(-spin_->value() * 360 * 16);
    p.drawArc(ring, start, 270 * 16);
  }
}
