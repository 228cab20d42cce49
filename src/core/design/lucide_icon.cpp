/*
 * Draws line icons by wrapping path data in a small SVG document and rendering it with
 * QSvgRenderer. The widget keeps paths, size, stroke width and a colour function; paintEvent
 * resolves the colour from the current palette and hands everything to the static paint, which can
 * also be called without a widget. The document is built anew for each paint, so a change of paths
 * or colour needs no more than a repaint.
 */
#include "core/design/lucide_icon.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>

namespace LucidePaths {
const QStringList mic{QStringLiteral("M12 2a3 3 0 0 0-3 3v7a3 3 0 0 0 6 0V5a3 3 0 0 0-3-3Z"),
                      QStringLiteral("M19 10v2a7 7 0 0 1-14 0v-2"), QStringLiteral("M12 19v3")};
const QStringList phoneOutgoing{
    QStringLiteral("M22 16.9v3a2 2 0 0 1-2.2 2 19.8 19.8 0 0 1-8.6-3.1 19.5 19.5 0 0 1-6-6A19.8 "
                   "19.8 0 0 1 2.1 4.2 2 2 0 0 1 4.1 2h3a2 2 0 0 1 2 1.7c.1 1 .4 1.9.7 2.8a2 2 0 "
                   "0 1-.5 2.1L8.1 9.9a16 16 0 0 0 6 6l1.3-1.3a2 2 0 0 1 2.1-.4c.9.3 1.8.6 2.8.7a2 "
                   "2 0 0 1 1.7 2Z"),
    QStringLiteral("M16 2h6v6"), QStringLiteral("m22 2-6 6")};
const QStringList sparkle{QStringLiteral("M12 3Q13 11 21 12Q13 13 12 21Q11 13 3 12Q11 11 12 3Z")};
const QStringList arrowUp{QStringLiteral("M12 19V5"), QStringLiteral("m5 12 7-7 7 7")};
const QStringList paperclip{
    QStringLiteral("m21.4 11-9.2 9.2a6 6 0 0 1-8.5-8.5l8.6-8.6a4 4 0 0 1 5.7 5.7l-8.6 8.6a2 2 0 "
                   "0 1-2.8-2.8l8.5-8.5")};
}  // namespace LucidePaths

// ---- LucideIcon

LucideIcon::LucideIcon(QStringList paths, qreal size, ColorFn color, qreal strokeWidth,
                       QWidget* parent)
    : QWidget(parent),
      paths_(std::move(paths)),
      size_(size),
      color_(std::move(color)),
      strokeWidth_(strokeWidth) {
  setAttribute(Qt::WA_TranslucentBackground);
  // Clicks pass through to whatever lies beneath, so an icon placed on a button does not block it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Fractional sizes round up: 18.5 gives a 19 × 19 widget, and the icon is scaled to that full
  // box.
  setFixedSize(sizeHint());
}

void LucideIcon::paint(QPainter& painter, const QRectF& box, const QStringList& paths,
                       const QColor& color, qreal strokeWidth) {
  // The hex name carries no alpha, so the opacity is passed separately. Stroke width is in view
  // box units and scales with the icon: width 2 in a 48-pixel box is drawn 4 pixels wide.
  QString svg = QStringLiteral(
                    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' "
                    "stroke='%1' stroke-opacity='%2' stroke-width='%3' stroke-linecap='round' "
                    "stroke-linejoin='round'>")
                    .arg(color.name(QColor::HexRgb))
                    .arg(color.alphaF())
                    .arg(strokeWidth);
  // Each entry becomes its own path element. The data sits inside single quotes unescaped, so it
  // must not contain a single quote or markup characters.
  for (const QString& d : paths) svg += QStringLiteral("<path d='%1'/>").arg(d);
  svg += QStringLiteral("</svg>");
  QSvgRenderer renderer(svg.toUtf8());
  renderer.render(&painter, box);
}

void LucideIcon::setColorFn(ColorFn color) {
  color_ = std::move(color);
  update();
}

void LucideIcon::setPaths(QStringList paths, qreal strokeWidth) {
  paths_ = std::move(paths);
  strokeWidth_ = strokeWidth;
  update();
}

QColor LucideIcon::currentColor() const {
  const AppPalette pal = AppPalette::of(this);
  // An empty colour function is allowed and means the palette's ink; calling it unchecked would
  // throw.
  return color_ ? color_(pal) : pal.ink;
}

QSize LucideIcon::sizeHint() const { return QSize(qCeil(size_), qCeil(size_)); }

void LucideIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p, QRectF(rect()), paths_, currentColor(), strokeWidth_);
}
