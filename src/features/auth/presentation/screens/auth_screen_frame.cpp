/*
 * Lays out a scrollable page with one centred column of limited width, to which screens add their
 * content, and paints the theme's background behind it.
 */
#include "features/auth/presentation/screens/auth_screen_frame.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/app_theme.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/thin_scroll_bar.h"

AuthScreenFrame::AuthScreenFrame(QWidget* parent) : QWidget(parent) {
  scroll_ = fillWithPageScroll(this);

  auto* page = new QWidget;
  // The page stays unfilled so that the background drawn in paintEvent can show through.
  page->setAutoFillBackground(false);
  auto* vertical = new QVBoxLayout(page);
  vertical->setContentsMargins(28, 16, 28, 20);
  vertical->addStretch(1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  columnWidget_ = new QWidget(page);
  columnWidget_->setMaximumWidth(kMaxWidth);
  columnWidget_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  column_ = new QVBoxLayout(columnWidget_);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  // The column gets 1000 of 1002 parts, so it takes nearly the whole width until it reaches
  // kMaxWidth; the equal stretches then share the rest and centre it.
  row->addWidget(columnWidget_, 1000);
  row->addStretch(1);
  vertical->addLayout(row);
  vertical->addStretch(1);
  scroll_->setWidget(page);
}

void AuthScreenFrame::addSpace(int height) { column_->addSpacing(height); }

bool AuthScreenFrame::event(QEvent* event) {
  // The scroll bar is styled on first polish and again at each theme change, or it would keep the
  // old colours.
  if (event->type() == themeChangeEventType() || event->type() == QEvent::Polish)
    styleThinScrollBar(scroll_->verticalScrollBar());
  return QWidget::event(event);
}

void AuthScreenFrame::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), AppPalette::of(this).background);
}
