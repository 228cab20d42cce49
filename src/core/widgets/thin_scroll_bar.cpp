#include "core/widgets/thin_scroll_bar.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <algorithm>

#include "core/design/app_palette.h"

namespace {

constexpr auto kThumbColor = "thinScrollThumb";
constexpr int kWidth = 8;
constexpr int kMargin = 2;
constexpr qreal kThumbRadius = 2;
constexpr int kThumbMinimumLength = 32;

// The application's style with its scroll bars drawn thin: no arrows, no track, a rounded thumb in
// the colour the bar carries. Drawn by hand rather than by a style sheet, which would build Qt's
// style-sheet machinery and match rules for every bar, and costs milliseconds on the first screen.
class ThinScrollBarStyle final : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (metric == PM_ScrollBarExtent) return kWidth;
    if (metric == PM_ScrollBarSliderMin) return kThumbMinimumLength;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    if (type == CT_ScrollBar) return size;
    return QProxyStyle::sizeFromContents(type, option, size, widget);
  }

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
      return QProxyStyle::subControlRect(control, option, part, widget);
    const bool vertical = bar->orientation == Qt::Vertical;
    const QRect groove = bar->rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const int length = vertical ? groove.height() : groove.width();
    const int range = bar->maximum - bar->minimum;
    const int thumb =
        range > 0 ? std::clamp(int(qint64(bar->pageStep) * length / (range + bar->pageStep)),
                               std::min(kThumbMinimumLength, length), length)
                  : length;
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                              length - thumb, bar->upsideDown);
    // A span along the groove, from..to, as a rectangle across its whole width.
    const auto along = [&](int from, int to) {
      return vertical ? QRect(groove.x(), groove.y() + from, groove.width(), to - from)
                      : QRect(groove.x() + from, groove.y(), to - from, groove.height());
    };
    switch (part) {
      case SC_ScrollBarGroove:
        return groove;
      case SC_ScrollBarSlider:
        return along(start, start + thumb);
      case SC_ScrollBarSubPage:
        return along(0, start);
      case SC_ScrollBarAddPage:
        return along(start + thumb, length);
      default:
        return {};  // no arrows, no first or last buttons
    }
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
      return QProxyStyle::drawComplexControl(control, option, painter, widget);
    // A thumb that fills the whole bar says nothing: it shows only when there is something to
    // scroll.
    if (bar->maximum <= bar->minimum || !widget) return;
    const QColor color = widget->property(kThumbColor).value<QColor>();
    if (!color.isValid() || color.alpha() == 0) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawRoundedRect(QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget)),
                             kThumbRadius, kThumbRadius);
    painter->restore();
  }
};

// One style for every thin bar of this application object; made again for a new one.
QStyle* thinScrollBarStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new ThinScrollBarStyle;
    style->setParent(qApp);
  }
  return style;
}

}  // namespace

void styleThinScrollBar(QScrollBar* bar) {
  if (!bar) return;
  bar->setProperty(kThumbColor, ColorFade::fade(AppPalette::of(bar).muted, 0.45));
  // No track: whatever lies behind the bar shows through it.
  QPalette palette = bar->palette();
  palette.setColor(QPalette::Window, Qt::transparent);
  bar->setPalette(palette);
  if (bar->style() != thinScrollBarStyle()) bar->setStyle(thinScrollBarStyle());
  bar->update();
}
