/*
 * Paints the small controls of the message composer: the button that is either microphone or send,
 * the attach and call buttons, and the line of text above them. Icons are kept as SVG path strings
 * that LucideIcon wraps into a document and renders at paint time. Each button holds its own
 * enabled flag, tests it when clicked and reads it again when painting, so a change of state needs
 * little more than a repaint. Colours come from the palette during painting and are not stored.
 */
#include "features/conversations/presentation/widgets/composer_parts.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>

#include "core/design/design_context.h"
#include "core/design/mascot_orb.h"
#include "core/design/shadows.h"
#include "core/design/text_style.h"

namespace LucidePaths {
// Each string is one path, drawn in a 24 by 24 box; an icon is the strings of its list stroked one
// after another.
const QStringList mic{QStringLiteral("M12 2a3 3 0 0 0-3 3v7a3 3 0 0 0 6 0V5a3 3 0 0 0-3-3Z"),
                      QStringLiteral("M19 10v2a7 7 0 0 1-14 0v-2"), QStringLiteral("M12 19v3")};
const QStringList phoneOutgoing{
    QStringLiteral("M22 16.9v3a2 2 0 0 1-2.2 2 19.8 19.8 0 0 1-8.6-3.1 19.5 19.5 0 0 1-6-6A19.8 "
                   "19.8 0 0 1 2.1 4.2 2 2 0 0 1 4.1 2h3a2 2 0 0 1 2 1.7c.1 1 .4 1.9.7 2.8a2 2 0 "
                   "0 1-.5 2.1L8.1 9.9a16 16 0 0 0 6 6l1.3-1.3a2 2 0 0 1 2.1-.4c.9.3 1.8.6 2.8.7a2 "
                   "2 0 0 1 1.7 2Z"),
    QStringLiteral("M16 2h6v6"), QStringLiteral("m22 2-6 6")};
// Four curves join the points (12,3), (21,12), (12,21) and (3,12). Their control points lie close
// to the centre, which pulls the sides inwards and leaves a star with four tips.
const QStringList sparkle{QStringLiteral("M12 3Q13 11 21 12Q13 13 12 21Q11 13 3 12Q11 11 12 3Z")};
const QStringList arrowUp{QStringLiteral("M12 19V5"), QStringLiteral("m5 12 7-7 7 7")};
const QStringList paperclip{
    QStringLiteral("m21.4 11-9.2 9.2a6 6 0 0 1-8.5-8.5l8.6-8.6a4 4 0 0 1 5.7 5.7l-8.6 8.6a2 2 0 "
                   "0 1-2.8-2.8l8.5-8.5")};
}  // namespace LucidePaths

namespace {

// Dimmed marks of a disabled control.
constexpr qreal kDimmed = 0.45;

// Shared by the button's ground and the veil. The two must match, or the veil would show as a tint
// around the dimmed orb.
QColor quietFill(const AppPalette& p) { return p.cardHigh; }

}  // namespace

// The quiet fill at most of its strength over the orb of a disabled button.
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
    // Covers with a strength of 1 - 0.45 = 0.55, so 45 percent of the orb shows through. The
    // corner radius of 14 is the same as the button's own shape.
    p.fillPath(roundedPath(QRectF(rect()), 14),
               ColorFade::fade(quietFill(AppPalette::of(this)), 1 - kDimmed));
  }
};

// ---- LucideIcon

LucideIcon::LucideIcon(QStringList paths, qreal size, ColorFn color, qreal strokeWidth,
                       QWidget* parent)
    : QWidget(parent),
      paths_(std::move(paths)),
      size_(size),
      color_(std::move(color)),
      strokeWidth_(strokeWidth) {
  setAttribute(Qt::WA_TranslucentBackground);
  // Clicks pass through the icon to the button it lies on.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(sizeHint());
}

// Builds a small SVG document and lets the renderer scale it into the box. The stroke width is
// therefore in units of the 24-wide view: 2 in a box of 20 pixels comes out at 2 × 20 / 24, about
// 1.7 pixels. The document is parsed again on every call.
void LucideIcon::paint(QPainter& painter, const QRectF& box, const QStringList& paths,
                       const QColor& color, qreal strokeWidth) {
  QString svg = QStringLiteral(
                    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' "
                    "stroke='%1' stroke-opacity='%2' stroke-width='%3' stroke-linecap='round' "
                    "stroke-linejoin='round'>")
                    .arg(color.name(QColor::HexRgb))
                    .arg(color.alphaF())
                    .arg(strokeWidth);
  for (const QString& d : paths) svg += QStringLiteral("<path d='%1'/>").arg(d);
  svg += QStringLiteral("</svg>");
  QSvgRenderer renderer(svg.toUtf8());
  renderer.render(&painter, box);
}

// Functions cannot be compared, so this repaints even when the colour turns out the same.
void LucideIcon::setColorFn(ColorFn color) {
  color_ = std::move(color);
  update();
}

void LucideIcon::setPaths(QStringList paths, qreal strokeWidth) {
  paths_ = std::move(paths);
  strokeWidth_ = strokeWidth;
  update();
}

// Without a colour function the icon takes the palette's ink. The palette is looked up on each
// call, so the next repaint follows a changed one.
QColor LucideIcon::currentColor() const {
  const AppPalette pal = AppPalette::of(this);
  return color_ ? color_(pal) : pal.ink;
}

// Rounds up so that a fractional size is not cut off: 18.5 gives 19.
QSize LucideIcon::sizeHint() const { return QSize(qCeil(size_), qCeil(size_)); }

void LucideIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p, QRectF(rect()), paths_, currentColor(), strokeWidth_);
}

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
  // Centres by the orb's real width, which also works if the orb is larger than the button; the
  // offset is then negative.
  orb_->move((kSize - orb_->width()) / 2, (kSize - orb_->height()) / 2);
  // The orb draws its halo through its own effect, so a disabled button dims it under a veil.
  veil_ = new Veil(this);
  veil_->setGeometry(rect());
  icon_ = new LucideIcon(LucidePaths::mic, 20, {}, 2, this);
  icon_->move((kSize - icon_->width()) / 2, (kSize - icon_->height()) / 2);
  // Runs between 0 for the quiet fill and 1 for the primary colour. The first value is set
  // directly, so a new button does not fade in.
  fill_ = new ClockAnimation(this, kChange);
  fill_->setValue(enabled ? 1 : 0);
  connect(fill_, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  spin_ = new ClockAnimation(this, Clock::Duration(900));
  connect(spin_, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  // The flag is tested at the time of the click, because this code does not disable the widget
  // itself and a click can still arrive.
  connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
    if (enabled_ && onTap) onTap();
  });
  // Comes last because it touches the orb, the veil, the icon and both animations, which must
  // exist by then.
  sync(false);
}

void ComposerActionButton::setLook(ComposerAction action, bool enabled, bool busy) {
  // Stops repeated calls with the same state from restarting the animations.
  if (action == action_ && enabled == enabled_ && busy == busy_) return;
  action_ = action;
  enabled_ = enabled;
  busy_ = busy;
  sync(true);
}

// Brings the child widgets, the names and the animations in line with action_, enabled_ and busy_.
// Code that changes one of those fields has to call this afterwards.
void ComposerActionButton::sync(bool animate) {
  const bool mic = action_ == ComposerAction::mic;
  setObjectName(mic ? QStringLiteral("mic-button") : QStringLiteral("send-button"));
  const QString label = mic ? QStringLiteral("Hold to talk to Brivo") : QStringLiteral("Send");
  setToolTip(label);
  setAccessibleName(label);
  setCursor(enabled_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // The orb belongs to the microphone only and makes way for the busy ring; the veil appears only
  // where there is a disabled orb to dim.
  orb_->setVisible(mic && !busy_);
  veil_->setVisible(mic && !busy_ && !enabled_);
  // The veil goes above the orb, and the icon is raised after it further down, so the icon itself
  // is not dimmed.
  veil_->raise();
  icon_->setPaths(mic ? LucidePaths::mic : LucidePaths::arrowUp, mic ? 2 : 2.4);
  const bool enabled = enabled_;
  // The flag is captured by value, so the function has to be set anew whenever the state changes.
  icon_->setColorFn([enabled](const AppPalette& p) { return enabled ? p.onPrimary : p.muted; });
  icon_->setVisible(!busy_);
  icon_->raise();
  // A hidden button, or one with animations turned off, jumps straight to the final fill.
  if (animate && isVisible() && !animationsDisabled(this)) {
    enabled_ ? fill_->forward() : fill_->reverse();
  } else {
    fill_->setValue(enabled_ ? 1 : 0);
  }
  // The ring turns only while the button can be seen. If it becomes busy while hidden, showEvent()
  // starts the turning, and hideEvent() stops it again.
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

// Draws only the ground and the busy ring; the orb, the veil and the icon are child widgets and
// lie above it.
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
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign turns
    // the ring clockwise. A value of 0.25 gives -1440, a quarter turn. The arc spans 270 degrees
    // and leaves a gap of 90.
    const int start = qRound(-spin_->value() * 360 * 16);
    p.drawArc(ring, start, 270 * 16);
  }
}

// ---- ComposerAttachButton

ComposerAttachButton::ComposerAttachButton(std::function<void()> onTap, bool enabled,
                                           QWidget* parent)
    : Tappable(parent), enabled_(enabled) {
  setObjectName(QStringLiteral("composer-attach"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::TabFocus);
  setToolTip(QStringLiteral("Attach"));
  setAccessibleName(QStringLiteral("Attach"));
  setFixedSize(sizeHint());
  connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
    if (enabled_ && onTap) onTap();
  });
}

// Changes the look and what a click does, since the click handler reads the same flag.
void ComposerAttachButton::setActive(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  update();
}

void ComposerAttachButton::paintEvent(QPaintEvent*) {
  const AppPalette pal = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath circle;
  circle.addEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
  if (enabled_) paintInk(p, circle, pal.ink);
  // Disabled, the clip is drawn in the muted colour at 45 percent strength.
  const QColor ink = enabled_ ? pal.ink : ColorFade::fade(pal.muted, kDimmed);
  LucideIcon::paint(p, QRectF(rect()).adjusted(10, 10, -10, -10), LucidePaths::paperclip, ink);
}

// ---- ComposerCallButton

ComposerCallButton::ComposerCallButton(std::function<void()> onTap, bool enabled, QWidget* parent)
    : Tappable(parent), enabled_(enabled) {
  setObjectName(QStringLiteral("composer-call"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::TabFocus);
  const QString label = QStringLiteral("Ask Brivo to call someone");
  setToolTip(label);
  setAccessibleName(label);
  setFixedSize(sizeHint());
  connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
    if (enabled_ && onTap) onTap();
  });
}

void ComposerCallButton::setActive(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  update();
}

void ComposerCallButton::paintEvent(QPaintEvent*) {
  const AppPalette pal = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The opacity applies to what is painted after it, so the ground, the icon and the badge all dim
  // together without separate colours.
  p.setOpacity(enabled_ ? 1.0 : kDimmed);
  const QPainterPath shape = roundedPath(QRectF(rect()), 14);
  p.fillPath(shape, pal.primary);
  if (enabled_) paintInk(p, shape, pal.onPrimary);
  LucideIcon::paint(p, QRectF(rect()).adjusted(12, 12, -12, -12), LucidePaths::phoneOutgoing,
                    pal.onPrimary, 2);
  // The badge: a small round mark with the sparkle at the top right.
  const QRectF badge(width() - 17, 1, 16, 16);
  QPainterPath disc;
  disc.addEllipse(badge);
  p.fillPath(disc, pal.accent);
  p.setPen(QPen(pal.primary, 1.5));
  p.drawEllipse(badge);
  // Three pixels off each side leave a box of 10, where a stroke of 2.4 comes out one pixel wide.
  LucideIcon::paint(p, badge.adjusted(3, 3, -3, -3), LucidePaths::sparkle, pal.onPrimary, 2.4);
}

// ---- ComposerAboveLine

namespace {
constexpr qreal kDot = 7;
constexpr qreal kDotGap = 7;
// Used for measuring, shortening and painting alike, so the three agree on the font.
TextStyle lineStyle() { return TextStyle{.size = 13, .lineHeight = 1.35}; }
}  // namespace

ComposerAboveLine::ComposerAboveLine(const QString& text, bool liveDot, QWidget* parent)
    : QWidget(parent), text_(text), liveDot_(liveDot) {
  setObjectName(QStringLiteral("composer-line"));
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// A repaint is enough here, as the size hint does not depend on the text.
void ComposerAboveLine::setLine(const QString& text, bool liveDot) {
  if (text == text_ && liveDot == liveDot_) return;
  text_ = text;
  liveDot_ = liveDot;
  setAccessibleName(text);
  update();
}

QString ComposerAboveLine::text() const { return text_; }

// The text as it fits the present width, shortened with an ellipsis at the end. With the dot, 7 +
// 7 pixels are taken off first, so a width of 200 leaves 186; a very narrow widget is held at 0.
QString ComposerAboveLine::shownText() const {
  const QFontMetricsF fm(lineStyle().font());
  const qreal room = width() - (liveDot_ ? kDot + kDotGap : 0);
  return fm.elidedText(text_, Qt::ElideRight, qMax<qreal>(0, room));
}

QSize ComposerAboveLine::sizeHint() const {
  const TextStyle style = lineStyle();
  // 13 × 1.35 = 17.55 is rounded up to 18, and 2 more make a height of 20. The width is a fixed
  // wish, whatever the text.
  return {200, qCeil(style.size * style.lineHeight) + 2};
}

void ComposerAboveLine::paintEvent(QPaintEvent*) {
  const AppPalette pal = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QFont font = lineStyle().font();
  const QFontMetricsF fm(font);
  const QString shown = shownText();
  const qreal textWidth = fm.horizontalAdvance(shown);
  const qreal total = textWidth + (liveDot_ ? kDot + kDotGap : 0);
  // Centres the dot and the text as one group. With a width of 200 and a text of 100 the total is
  // 114, so the dot starts at 43 and the text at 57.
  qreal x = (width() - total) / 2;
  const qreal midY = height() / 2.0;
  if (liveDot_) {
    p.setPen(Qt::NoPen);
    p.setBrush(pal.terracotta);
    p.drawEllipse(QRectF(x, midY - kDot / 2, kDot, kDot));
    x += kDot + kDotGap;
  }
  p.setFont(font);
  p.setPen(pal.muted);
  // The point given to drawText is the baseline, not the top. With an ascent of 12, a descent of 4
  // and a middle of 10 the baseline is at 14, and the text reaches from 2 to 18, evenly around the
  // middle.
  p.drawText(QPointF(x, midY + (fm.ascent() - fm.descent()) / 2), shown);
}
