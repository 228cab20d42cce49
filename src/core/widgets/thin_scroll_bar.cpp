#include "core/widgets/thin_scroll_bar.h"

#include <QScrollBar>
#include <QStyle>

#include "core/design/app_palette.h"

namespace {

constexpr auto kNothingToScroll = "nothingToScroll";

// A thumb that fills the whole bar says nothing: it shows only when there is something to scroll.
void syncThumb(QScrollBar* bar) {
  const bool nothing = bar->maximum() <= bar->minimum();
  if (bar->property(kNothingToScroll).toBool() == nothing &&
      bar->property(kNothingToScroll).isValid())
    return;
  bar->setProperty(kNothingToScroll, nothing);
  // The style sheet reads the property when the bar is polished again.
  bar->style()->unpolish(bar);
  bar->style()->polish(bar);
  bar->update();
}

}  // namespace

void styleThinScrollBar(QScrollBar* bar) {
  if (!bar) return;
  const QColor thumb = ColorFade::fade(AppPalette::of(bar).muted, 0.45);
  bar->setStyleSheet(
      QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
                     "QScrollBar::handle:vertical { background: %1; border-radius: 2px;"
                     " min-height: 32px; }"
                     "QScrollBar[nothingToScroll=\"true\"]::handle:vertical {"
                     " background: transparent; }"
                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                     "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {"
                     " background: transparent; }")
          .arg(thumb.name(QColor::HexArgb)));
  if (!bar->property("thinScrollWatched").toBool()) {
    bar->setProperty("thinScrollWatched", true);
    QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar] { syncThumb(bar); });
  }
  bar->setProperty(kNothingToScroll, QVariant());
  syncThumb(bar);
}
