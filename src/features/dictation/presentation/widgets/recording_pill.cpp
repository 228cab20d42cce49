/*
 * Draws the strip shown during a voice message, along with its waveform and typing dots.
 * RecordingPill builds all its children once, and setState then shows one of two sets: waveform
 * and elapsed time, or the transcribing text and dots. The waveform repaints when its levels
 * change, while the dots repaint on each beat of a clock that is started on show and stopped on
 * hide. Colours are looked up from the palette at paint time.
 */
#include "features/dictation/presentation/widgets/recording_pill.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>
#include <numbers>

#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/design/motion.h"
#include "core/design/styled_text.h"

namespace {

// The clickable box is wider than the drawn circle, which leaves a margin of 4 pixels on each
// side.
constexpr int kCancelBox = 40;
constexpr int kCancelCircle = 32;
constexpr qreal kCancelIcon = 16;

}  // namespace

// Bars are placed from the right edge back. For a width of 20 and ten levels, 3 bars fit and start
// at x = 20 - 18 + 1.5 = 3.5, then 9.5 and 15.5. A strip narrower than one pitch gives no bars.
QList<QLineF> WaveformPainter::bars(const QSizeF& size, const QList<qreal>& levels) {
  QList<QLineF> out;
  const qreal width = size.width();
  if (levels.isEmpty() || width <= 0) return out;
  const int fit = int(std::floor(width / kPitch));
  const qsizetype count = std::min<qsizetype>(levels.size(), fit);
  const qreal h = std::max<qreal>(0, size.height() - kStroke);
  // Keeps the upper bound of the clamp from falling below the lower one on a very low strip, where
  // std::clamp would be undefined.
  const qreal tallest = std::max<qreal>(h, kStroke);
  const qreal middle = size.height() / 2;
  qreal x = width - kPitch * qreal(count) + kStroke / 2;
  for (qsizetype i = levels.size() - count; i < levels.size(); ++i, x += kPitch) {
    // A silent level still gives a bar as long as the stroke is wide. At height 28, h is 25, so a
    // level of 0.5 gives 12.5, running from 7.75 to 20.25; levels above 1 are cut to 25.
    const qreal length = std::clamp(levels[i] * h, kStroke, tallest);
    out.append(QLineF(x, middle - length / 2, x, middle + length / 2));
  }
  return out;
}

void WaveformPainter::paint(QPainter& painter, const QSizeF& size, const QList<qreal>& levels,
                            const QColor& color) {
  const QList<QLineF> lines = bars(size, levels);
  if (lines.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Round caps reach past the ends: shorten each line so the bar is its length overall.
  painter.setPen(QPen(color, kStroke, Qt::SolidLine, Qt::RoundCap));
  for (const QLineF& bar : lines) {
    // Limited to half the length so that the two ends never cross: the shortest bar, 3 long,
    // shrinks to a point and its caps draw a dot.
    const qreal inset = std::min(kStroke / 2, bar.length() / 2);
    painter.drawLine(QPointF(bar.x1(), bar.y1() + inset), QPointF(bar.x2(), bar.y2() - inset));
  }
  painter.restore();
}

Waveform::Waveform(ColorFn color, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
  setObjectName(QStringLiteral("waveform"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Waveform::setLevels(const QList<qreal>& levels) {
  // Equal levels cost no repaint, so setState may pass them on every update.
  if (levels == levels_) return;
  levels_ = levels;
  update();
}

void Waveform::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const AppPalette pal = AppPalette::of(this);
  // Without a colour function the palette's ink is used.
  WaveformPainter::paint(p, size(), levels_, color_ ? color_(pal) : pal.ink);
}

TypingDots::TypingDots(ColorFn color, QWidget* parent)
    : QWidget(parent), color_(std::move(color)), beat_(new ClockAnimation(this, kBeat)) {
  setObjectName(QStringLiteral("typing-dots"));
  setAccessibleName(QStringLiteral("Working"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(sizeHint());
  connect(beat_, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

// Each dot runs a third of a beat behind the one before it, between opacity 0.25 and 1. At t = 0
// dot 0 is at 1, and dots 1 and 2 are both at 0.4375. The added 1.0 keeps the argument of fmod
// from going negative, since fmod keeps the sign.
qreal TypingDots::opacityAt(int dot, qreal t) {
  const qreal shifted = std::fmod(t - dot / 3.0 + 1.0, 1.0);
  return 0.25 + 0.75 * (0.5 + 0.5 * std::cos(2 * std::numbers::pi * shifted));
}

qreal TypingDots::phase() const { return beat_->value(); }

void TypingDots::showEvent(QShowEvent*) {
  // With animations disabled the beat is not started, so the dots are drawn at a fixed phase.
  if (!animationsDisabled(this) && !beat_->isAnimating()) beat_->repeat();
}

void TypingDots::hideEvent(QHideEvent*) { beat_->stop(); }

void TypingDots::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const AppPalette pal = AppPalette::of(this);
  const QColor base = color_ ? color_(pal) : pal.ink;
  for (int i = 0; i < 3; ++i) {
    QColor c = base;
    // Scales the colour's own alpha, so a translucent colour stays translucent at the brightest
    // point.
    c.setAlphaF(base.alphaF() * opacityAt(i, phase()));
    p.setBrush(c);
    p.drawEllipse(QRectF(i * (kDot + kGap), (height() - kDot) / 2.0, kDot, kDot));
  }
}

// The round cross that throws the recording away.
class RecordingPill::CancelCross final : public Tappable {
 public:
  explicit CancelCross(QWidget* parent) : Tappable(parent) {
    setObjectName(QStringLiteral("recording-cancel"));
    setAccessibleName(QStringLiteral("Cancel recording"));
    setToolTip(QStringLiteral("Cancel recording"));
    setFixedSize(kCancelBox, kCancelBox);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette pal = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(QPointF(), QSizeF(kCancelCircle, kCancelCircle));
    // Centres the circle in the widget: from (16, 16) to (20, 20), a shift of 4 each way.
    const QRectF box = circle.translated(QRectF(rect()).center() - circle.center());
    QPainterPath shape;
    // Half a pixel inside, so that the hairline, one pixel wide and centred on the path, stays
    // within the circle's box.
    shape.addEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    p.fillPath(shape, pal.cardHigh);
    paintInk(p, shape, pal.ink);
    p.setPen(QPen(pal.hairline, 1));
    p.drawPath(shape);
    paintIcon(p, box, BrivoIcon::close, pal.ink, kCancelIcon);
  }
};

RecordingPill::RecordingPill(const DictationState& state, std::function<void()> onCancel,
                             QWidget* parent)
    : QWidget(parent), onCancel_(std::move(onCancel)) {
  setObjectName(QStringLiteral("recording-pill"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  cancel_ = new CancelCross(this);
  connect(cancel_, &QAbstractButton::clicked, this, [this] {
    if (onCancel_) onCancel_();
  });
  row->addWidget(cancel_);
  row->addSpacing(6);

  const auto muted = [](const AppPalette& p) { return p.muted; };
  transcribing_ =
      new StyledText(QString::fromUtf8(kTranscribing), TextStyle{.size = 14}, muted, this);
  transcribing_->setMaxLines(1);
  transcribing_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // This text and the waveform both have stretch 1, but setState shows just one of them, which
  // then takes all the spare width.
  row->addWidget(transcribing_, 1, Qt::AlignVCenter);
  waveform_ = new Waveform([](const AppPalette& p) { return p.ink; }, this);
  row->addWidget(waveform_, 1, Qt::AlignVCenter);
  row->addSpacing(10);

  dots_ = new TypingDots([](const AppPalette& p) { return p.ink; }, this);
  row->addWidget(dots_, 0, Qt::AlignVCenter);
  // The gap is a widget because a layout spacer cannot be hidden; it comes and goes with the dots,
  // as elapsedGap_ does with the time.
  dotsGap_ = new QWidget(this);
  dotsGap_->setFixedWidth(12);
  row->addWidget(dotsGap_);
  elapsed_ = new StyledText(QString(), TextStyle{.size = 13}, muted, this);
  row->addWidget(elapsed_, 0, Qt::AlignVCenter);
  elapsedGap_ = new QWidget(this);
  elapsedGap_->setFixedWidth(6);
  row->addWidget(elapsedGap_);
  // Must come after all children exist, as setState touches each of the switching ones.
  setState(state);
}

void RecordingPill::setState(const DictationState& state) {
  const bool transcribing = state.phase == DictationPhase::transcribing;
  transcribing_->setVisible(transcribing);
  dots_->setVisible(transcribing);
  dotsGap_->setVisible(transcribing);
  waveform_->setVisible(!transcribing);
  elapsed_->setVisible(!transcribing);
  elapsedGap_->setVisible(!transcribing);
  waveform_->setLevels(state.levels);
  elapsed_->setText(state.elapsedLabel());
  const QString label = transcribing ? QString::fromUtf8(kTranscribing)
                                     : QStringLiteral("Recording. Send or cancel.");
  // The state may arrive many times a second with new levels, so the name is set and announced
  // only when the phase changes it.
  if (label != accessibleName()) {
    setAccessibleName(label);
    // A live region: the change is spoken without the user moving to it.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}

QString RecordingPill::elapsedText() const { return elapsed_->text(); }
QString RecordingPill::transcribingText() const {
  // Asks about visibility relative to the pill, so the answer is right even while the pill itself
  // is not on screen.
  return transcribing_->isVisibleTo(this) ? transcribing_->text() : QString();
}
