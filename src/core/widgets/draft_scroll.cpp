/*
 * Wraps a child in a scroll area that asks for the child's height up to a limit and scrolls beyond
 * it. The area's own bars are switched off; a separate bar laid over a reserved strip at the right
 * is kept in step with the hidden vertical one through signals. Changes in the child or in the
 * width lead to updateGeometry, so the parent layout asks for the height again.
 */
#include "core/widgets/draft_scroll.h"

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/design/app_theme.h"

namespace {
constexpr int kBarRoom = 10;  // free at the right for the scroll bar
}

DraftScroll::DraftScroll(QWidget* child, int maxHeight, QWidget* parent)
    : QScrollArea(parent),
      child_(child),
      holder_(new QWidget),
      thumb_(new QScrollBar(Qt::Vertical, this)),
      maxHeight_(maxHeight) {
  setObjectName(QStringLiteral("draft-scroll"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAttribute(Qt::WA_TranslucentBackground);
  viewport()->setAutoFillBackground(false);
  holder_->setAttribute(Qt::WA_TranslucentBackground);
  auto* box = new QVBoxLayout(holder_);
  // The right margin keeps the child out from under the bar, which is placed over this strip.
  box->setContentsMargins(0, 0, kBarRoom, 0);
  box->setSpacing(0);
  box->addWidget(child_);
  box->addStretch(0);
  setWidget(holder_);
  holder_->setAutoFillBackground(false);  // setWidget turns it on
  child_->installEventFilter(this);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

  // Our own bar over the free strip mirrors the area's hidden one.
  QScrollBar* inner = verticalScrollBar();
  connect(inner, &QScrollBar::rangeChanged, this, [this](int min, int max) {
    thumb_->setRange(min, max);
    thumb_->setPageStep(verticalScrollBar()->pageStep());
    thumb_->setVisible(max > min);
  });
  // The two bars drive each other. This does not loop, because a scroll bar given the value it
  // already has emits nothing.
  connect(inner, &QScrollBar::valueChanged, thumb_, &QScrollBar::setValue);
  connect(thumb_, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
  thumb_->setVisible(false);
  restyle();
}

// Measures the child at the width it really gets, the viewport less the bar's strip, and never
// below 1. A child without height-for-width answers with its size hint.
int DraftScroll::contentHeight() const {
  const int w = std::max(1, viewport()->width() - kBarRoom);
  return child_->hasHeightForWidth() ? child_->heightForWidth(w) : child_->sizeHint().height();
}

QSize DraftScroll::sizeHint() const {
  const QSize s = child_->sizeHint();
  return QSize(s.width() + kBarRoom, std::min(contentHeight(), maxHeight_));
}

// Asks for the same height as sizeHint, so a layout does not squeeze the box: content of 90 gives
// 90, content of 400 under a limit of 240 gives 240.
QSize DraftScroll::minimumSizeHint() const {
  return QSize(kBarRoom, std::min(contentHeight(), maxHeight_));
}

bool DraftScroll::eventFilter(QObject* watched, QEvent* event) {
  if (watched == child_ &&
      (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
    updateGeometry();
  return QScrollArea::eventFilter(watched, event);
}

void DraftScroll::resizeEvent(QResizeEvent* event) {
  // The base class goes first, since it updates the hidden bar whose page step placeThumb copies.
  QScrollArea::resizeEvent(event);
  placeThumb();
  updateGeometry();
}

bool DraftScroll::event(QEvent* event) {
  if (event->type() == themeChangeEventType()) restyle();
  return QScrollArea::event(event);
}

void DraftScroll::placeThumb() {
  thumb_->setGeometry(width() - kBarRoom, 0, kBarRoom, height());
  thumb_->setPageStep(verticalScrollBar()->pageStep());
  thumb_->raise();
}

void DraftScroll::restyle() {
  const AppPalette p = AppPalette::of(this);
  const QColor handle = ColorFade::fade(p.muted, 0.6);
  thumb_->setStyleSheet(
      QStringLiteral(
          "QScrollBar:vertical { background: transparent; width: %1px; margin: 0; }"
          "QScrollBar::handle:vertical { background: %2; border-radius: 2px; margin: 0 3px;"
          " min-height: 24px; }"
          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
          .arg(kBarRoom)
          .arg(handle.name(QColor::HexArgb)));
}
