/*
 * Paints the small parts around the composer's field: the attach and call buttons and the state
 * line above. Each keeps just the state it is given, asks for a repaint when that changes, and
 * looks its colours up in the palette while painting, so no colour is stored that a theme change
 * could make stale. The composer decides what they show; a button's only answer is its tapped
 * signal.
 */
#include "features/conversations/composer/composer_parts.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QtMath>

#include "core/design/contrast.h"
#include "core/design/design_context.h"
#include "core/design/lucide_icon.h"
#include "core/design/shadows.h"
#include "core/design/text_style.h"

namespace {

// Dimmed marks of a disabled control.
constexpr qreal kDimmed = 0.45;
constexpr int kAttachSize = 40;
// callIconBox() has fixed coordinates chosen for this side, so a new size needs a new icon box as
// well.
constexpr int kCallSize = 44;

}  // namespace

// ---- ComposerButton

ComposerButton::ComposerButton(Kind kind, bool enabled, QWidget* parent)
    : Tappable(parent), kind_(kind), enabled_(enabled) {
  const bool attach = kind_ == Kind::attach;
  setObjectName(attach ? QStringLiteral("composer-attach") : QStringLiteral("composer-call"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::TabFocus);
  const QString label =
      attach ? QStringLiteral("Attach") : QStringLiteral("Ask Brivo to call someone");
  setToolTip(label);
  setAccessibleName(label);
  // kind_ must be set by now, as it picks the side: 40 for attach, 44 for call.
  setFixedSize(sizeHint());
  // enabled_ is separate from Qt's own enabled flag: clicked still arrives while the button is
  // inactive and ends here.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (enabled_) emit tapped();
  });
}

QSize ComposerButton::sizeHint() const {
  const int side = kind_ == Kind::attach ? kAttachSize : kCallSize;
  return {side, side};
}

void ComposerButton::setActive(bool enabled) {
  // The composer passes its state on at each rebuild, so an unchanged value must not cost a
  // repaint.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  update();
}

void ComposerButton::paintEvent(QPaintEvent*) {
  const AppPalette pal = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (kind_ == Kind::attach)
    paintAttach(p, pal);
  else
    paintCall(p, pal);
}

void ComposerButton::paintAttach(QPainter& p, const AppPalette& pal) {
  QPainterPath circle;
  // On the 40 px button the circle is 36 across and the icon's box 20, both with the same centre.
  circle.addEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
  if (enabled_) paintInk(p, circle, pal.ink);
  const QColor ink = enabled_ ? pal.ink : ColorFade::fade(pal.muted, kDimmed);
  LucideIcon::paint(p, QRectF(rect()).adjusted(10, 10, -10, -10), LucidePaths::paperclip, ink);
}

// The telephone sits a little down and to the left, so that the badge in the top right corner
// leaves its outgoing arrow whole (centred, the arrow's head lay under the badge).
QRectF ComposerButton::callIconBox() { return {10, 14, 20, 20}; }
// With a side of 44 the badge spans x 28 to 43 and y 1 to 16. The telephone's box ends at x 30 and
// begins at y 14, so the two boxes share just a 2 by 2 corner.
QRectF ComposerButton::callBadgeBox() { return {kCallSize - 16.0, 1, 15, 15}; }

void ComposerButton::paintCall(QPainter& p, const AppPalette& pal) {
  // Applies to all that follows, badge included, whereas the attach button fades its icon colour
  // alone.
  p.setOpacity(enabled_ ? 1.0 : kDimmed);
  const QPainterPath shape = roundedPath(QRectF(rect()), 14);
  p.fillPath(shape, pal.primary);
  if (enabled_) paintInk(p, shape, pal.onPrimary);
  LucideIcon::paint(p, callIconBox(), LucidePaths::phoneOutgoing, pal.onPrimary, 2);
  // The badge: a small round mark with the sparkle at the top right.
  const QRectF badge = callBadgeBox();
  QPainterPath disc;
  disc.addEllipse(badge);
  p.fillPath(disc, pal.accent);
  // A ring in the button's own fill colour sets the badge off from the telephone.
  p.setPen(QPen(pal.primary, 1.5));
  p.drawEllipse(badge);
  // The sparkle in whichever of the button's two inks reads on the badge.
  LucideIcon::paint(p, badge.adjusted(3, 3, -3, -3), LucidePaths::sparkle,
                    readableOn({pal.onPrimary, pal.primary}, pal.accent, 3), 2.4);
}

// ---- ComposerAboveLine

namespace {
constexpr qreal kDot = 7;
constexpr qreal kDotGap = 7;
TextStyle lineStyle() { return TextStyle{.size = 13, .lineHeight = 1.35}; }
}  // namespace

ComposerAboveLine::ComposerAboveLine(const QString& text, bool liveDot, QWidget* parent)
    : QWidget(parent), text_(text), liveDot_(liveDot) {
  setObjectName(QStringLiteral("composer-line"));
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ComposerAboveLine::setLine(const QString& text, bool liveDot) {
  if (text == text_ && liveDot == liveDot_) return;
  text_ = text;
  liveDot_ = liveDot;
  setAccessibleName(text);
  update();
}

QString ComposerAboveLine::text() const { return text_; }

QString ComposerAboveLine::shownText() const {
  // Uses the same font and dot allowance as paintEvent(), which draws this very text. At width 200
  // with the dot, 186 px are left; a width below 14 is clamped to 0 instead of going negative.
  const QFontMetricsF fm(lineStyle().font());
  const qreal room = width() - (liveDot_ ? kDot + kDotGap : 0);
  return fm.elidedText(text_, Qt::ElideRight, qMax<qreal>(0, room));
}

QSize ComposerAboveLine::sizeHint() const {
  const TextStyle style = lineStyle();
  // Room for one line: 13 * 1.35 = 17.55, rounded up to 18, plus 2 makes 20.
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
  // Dot, gap and text are centred as one block. With 100 px of text and the dot the total is 114,
  // so at width 200 the dot starts at 43 and the text at 57.
  const qreal total = textWidth + (liveDot_ ? kDot + kDotGap : 0);
  qreal x = (width() - total) / 2;
  const qreal midY = height() / 2.0;
  if (liveDot_) {
    p.setPen(Qt::NoPen);
    p.setBrush(terracottaMark(pal));
    p.drawEllipse(QRectF(x, midY - kDot / 2, kDot, kDot));
    x += kDot + kDotGap;
  }
  p.setFont(font);
  p.setPen(pal.muted);
  // drawText() wants the baseline: with an ascent of 12 and a descent of 4 it lies 4 px below the
  // middle, which centres the line.
  p.drawText(QPointF(x, midY + (fm.ascent() - fm.descent()) / 2), shown);
}
