/*
 * Draws a pill-shaped bar with two tap targets, a place part and a live-location toggle. Both
 * children keep a pointer to the bar and read its private fields when they paint or sync, so the
 * fields have to be set before the children are built or refreshed. A tap just runs the owner's
 * callback; the shown state changes when the owner answers with setState.
 */
#include "core/design/delivering_to_bar.h"

#include <QPainter>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/design/text_style.h"

namespace {

constexpr int kHeight = 34;
constexpr int kLive = 30;

TextStyle captionStyle() { return TextStyle{.size = 9, .weight = 500, .letterSpacing = 0.225}; }
TextStyle placeStyle() { return TextStyle{.size = 12}; }

}  // namespace

// Place part ------------------------------------------------------------------------------------

DeliveringToPlace::DeliveringToPlace(DeliveringToBar* bar) : Tappable(bar), bar_(bar) {
  setObjectName(QStringLiteral("delivering-to-place"));
  setAttribute(Qt::WA_TranslucentBackground);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (bar_->onPick_) bar_->onPick_();
  });
}

// Goes by the width of the whole bar, not of this part, so the caption appears from a bar width of
// 300.
bool DeliveringToPlace::showsCaption() const { return bar_->isWide(); }

QString DeliveringToPlace::mainText() const {
  const auto& place = bar_->place_;
  if (!place) return QStringLiteral("Add a place");
  return place->emoji + QLatin1Char(' ') + place->label;
}

// An empty area counts as none, so no separator is left hanging after the label.
QString DeliveringToPlace::areaText() const {
  const auto& place = bar_->place_;
  if (!place || !place->area || place->area->isEmpty()) return {};
  return QStringLiteral(" · ") + *place->area;
}

QString DeliveringToPlace::placeText() const { return mainText() + areaText(); }

void DeliveringToPlace::paintEvent(QPaintEvent*) {
  const AppPalette pal = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  paintInk(p, stadiumPath(rect()), pal.ink);
  const qreal cy = height() / 2.0;
  qreal x = 0;
  paintIcon(p, QRectF(x, cy - 8, 16, 16), BrivoIcon::locationOn, ColorFade::fade(pal.ink, 0.75),
            16);
  x += 16 + 6;
  const qreal chevron = 18;
  // The chevron's strip on the right is set aside first; caption and place text share what lies
  // between x and this edge.
  const qreal right = width() - chevron;
  if (showsCaption()) {
    const QFont font = captionStyle().font();
    const QFontMetricsF fm(font);
    const QString caption = QStringLiteral("DELIVERING TO");
    p.save();
    // The caption is clipped, not elided, so on a tight bar it stops short of the chevron. The
    // restore below lifts the clip again for the place text.
    p.setClipRect(QRectF(x, 0, std::max<qreal>(0, right - x), height()));
    p.setFont(font);
    p.setPen(ColorFade::fade(pal.ink, 0.75));
    // drawText wants a baseline. With ascent 12 and descent 4 it lies 4 below the middle, so the
    // text reaches 8 above and 8 below it.
    p.drawText(QPointF(x, cy + (fm.ascent() - fm.descent()) / 2), caption);
    p.restore();
    x += fm.horizontalAdvance(caption) + 6;
  }
  // The place text, cut with an ellipsis; the area part in the muted colour.
  const QFont font = placeStyle().font();
  const QFontMetricsF fm(font);
  const QString full = placeText();
  // After the caption x may already be past the right edge; the max keeps the width from going
  // negative.
  const QString shown = fm.elidedText(full, Qt::ElideRight, std::max<qreal>(0, right - x));
  // Splits the elided string where the area begins, counted in UTF-16 units. A two-unit emoji, a
  // space and "Home" make 7, so what follows the seventh unit is muted. Cut down to "Ho…" after
  // the emoji, the string has 6 units, the min gives 6 and there is no muted part.
  const qsizetype mainLength = std::min(mainText().size(), shown.size());
  p.setFont(font);
  const qreal baseline = cy + (fm.ascent() - fm.descent()) / 2;
  const QString lead = shown.left(mainLength);
  p.setPen(ColorFade::fade(pal.ink, 0.9));
  p.drawText(QPointF(x, baseline), lead);
  if (shown.size() > mainLength) {
    p.setPen(pal.muted);
    p.drawText(QPointF(x + fm.horizontalAdvance(lead), baseline), shown.mid(mainLength));
  }
  paintIcon(p, QRectF(right, cy - chevron / 2, chevron, chevron), BrivoIcon::expandMore, pal.muted,
            chevron);
}

// Live toggle -----------------------------------------------------------------------------------

DeliveringToLive::DeliveringToLive(DeliveringToBar* bar)
    : Tappable(bar),
      bar_(bar),
      change_(new ClockAnimation(this, kChange)),
      spin_(new ClockAnimation(this, kSpin)) {
  setObjectName(QStringLiteral("delivering-to-live"));
  setAttribute(Qt::WA_TranslucentBackground);
  // Checkable so that the state can be read as checked, but nextCheckState is empty: a click does
  // not flip it, and sync sets it from the bar.
  setCheckable(true);
  setFixedSize(kLive, kLive);
  connect(change_, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  connect(spin_, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (!bar_->busy_ && bar_->onToggleLive_) bar_->onToggleLive_();
  });
  // Safe to read the bar here because its constructor fills live_ and busy_ before it creates this
  // child. No animation: the first state is simply there.
  sync(false);
}

// Brings the checked state, name, enabled state and both animations in line with the bar's fields.
// Calling it again with nothing changed does no harm.
void DeliveringToLive::sync(bool animate) {
  setChecked(bar_->live_);
  setAccessibleName(bar_->live_ ? QStringLiteral("Following your location")
                                : QStringLiteral("Use my live location"));
  // While busy the toggle takes no taps.
  setEnabled(!bar_->busy_);
  const double target = bar_->live_ ? 1.0 : 0.0;
  if (change_->value() != target) {
    // A hidden toggle jumps straight to its target, since nobody would see the change run.
    if (animate && isVisible())
      target > 0 ? change_->forward() : change_->reverse();
    else
      change_->setValue(target);
  }
  // A spinner already turning is left alone, so a repeated setState does not make it start over.
  if (bar_->busy_ && isVisible() && !spin_->isAnimating()) spin_->repeat(false);
  if (!bar_->busy_) spin_->stop();
  update();
}

// Catches up when the bar became busy while hidden, where sync does not start the spinner.
void DeliveringToLive::showEvent(QShowEvent*) {
  if (bar_->busy_ && !spin_->isAnimating()) spin_->repeat(false);
}

void DeliveringToLive::hideEvent(QHideEvent*) { spin_->stop(); }

void DeliveringToLive::paintEvent(QPaintEvent*) {
  const AppPalette pal = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath circle;
  circle.addEllipse(QRectF(rect()));
  p.fillPath(circle, ColorFade::fade(pal.ink, fill()));
  if (bar_->busy_) {
    // A 13 by 13 square in the middle. The arc is drawn 0.75 further in, half the pen width, so
    // the stroke stays inside it.
    const QRectF ring(QRectF(rect()).center() - QPointF(6.5, 6.5), QSizeF(13, 13));
    p.setPen(QPen(pal.muted, 1.5, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counterclockwise. The minus turns the spinner
    // clockwise: a value of 0.25 gives -1440, a quarter turn.
    const int start = int(-spin_->value() * 360 * 16);
    p.drawArc(ring.adjusted(0.75, 0.75, -0.75, -0.75), start, 270 * 16);
    return;
  }
  // While live the circle is filled with ink, so feedback and icon switch to the background colour
  // to stay visible on it.
  paintInk(p, circle, bar_->live_ ? pal.background : pal.ink);
  paintIcon(p, rect(), BrivoIcon::myLocation,
            bar_->live_ ? pal.background : ColorFade::fade(pal.ink, 0.75), 16);
}

// Bar -------------------------------------------------------------------------------------------

DeliveringToBar::DeliveringToBar(bool live, bool busy, std::optional<PlaceLabel> place,
                                 std::function<void()> onPick, std::function<void()> onToggleLive,
                                 QWidget* parent)
    : QWidget(parent),
      live_(live),
      busy_(busy),
      place_(std::move(place)),
      onPick_(std::move(onPick)),
      onToggleLive_(std::move(onToggleLive)),
      placeButton_(nullptr),
      liveButton_(nullptr) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Built in the body, after the initialisers, because the toggle reads the bar's state in its own
  // constructor.
  placeButton_ = new DeliveringToPlace(this);
  liveButton_ = new DeliveringToLive(this);
}

// Stores the new state first, then refreshes both children, which read it back through their bar
// pointer.
void DeliveringToBar::setState(bool live, bool busy, std::optional<PlaceLabel> place) {
  live_ = live;
  busy_ = busy;
  place_ = std::move(place);
  liveButton_->sync(true);
  placeButton_->update();
}

QSize DeliveringToBar::sizeHint() const { return QSize(320, kHeight); }
QSize DeliveringToBar::minimumSizeHint() const { return QSize(120, kHeight); }

void DeliveringToBar::resizeEvent(QResizeEvent*) {
  // 10 free on the left, 4 on the other sides.
  const int inner = height() - 8;
  liveButton_->move(width() - 4 - kLive, (height() - kLive) / 2);
  // In a bar 320 wide the toggle starts at 286, and the place part runs from 10 for 272 to 282,
  // which leaves a gap of 4. A very narrow bar gives it width 0.
  placeButton_->setGeometry(10, 4, std::max(0, width() - 10 - 4 - kLive - 4), inner);
}

void DeliveringToBar::paintEvent(QPaintEvent*) {
  const AppPalette pal = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1 px outline on whole pixels and keeps it from being cut at the
  // widget's edge.
  const QPainterPath shape = stadiumPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  p.fillPath(shape, ColorFade::fade(pal.ink, 0.08));
  p.setPen(QPen(ColorFade::fade(pal.ink, 0.25), 1));
  p.drawPath(shape);
}
