#include "core/widgets/thin_scroll_bar.h"

#include <QScrollBar>

#include "core/design/app_palette.h"

void styleThinScrollBar(QScrollBar* bar) {
  if (!bar) return;
  const QColor thumb = ColorFade::fade(AppPalette::of(bar).muted, 0.45);
  bar->setStyleSheet(
      QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
                     "QScrollBar::handle:vertical { background: %1; border-radius: 2px;"
                     " min-height: 32px; }"
                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                     "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {"
                     " background: transparent; }")
          .arg(thumb.name(QColor::HexArgb)));
}
