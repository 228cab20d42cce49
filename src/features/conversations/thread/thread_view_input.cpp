// The thread list's painting and what the user does on it: taps, selection, copying.
#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <set>

#include "core/design/design_context.h"
#include "core/design/motion.h"
#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "core/platform/clipboard.h"
#include "core/text/document_text.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/popup_menu.h"
#include "core/widgets/thin_scroll_bar.h"
#include "features/browser/presentation/widgets/task_timeline.h"
#include "features/conversations/thread/thread_row_widgets.h"
#include "features/conversations/thread/thread_view.h"
#include "features/media/presentation/widgets/media_thumbnails.h"

namespace {
// A press that moves less than this is a tap, not a selection.
constexpr qreal kDragSlop = 4;
}  // namespace

// --- events ---------------------------------------------------------------------------------

void ThreadView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  scheduleLayout();
}

void ThreadView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    // Only another theme changes how rows look.
    const AppPalette now = AppPalette::of(this);
    // Palette and style events also arrive when the colours stay the same; dropping every layout
    // for those would lay the rows out again for nothing.
    if (laidWith_ && *laidWith_ == now) return;
    styleThinScrollBar(verticalScrollBar());
    for (Entry& e : entries_) e.layout.reset();
    scheduleLayout();
  }
}

// Runs the shared ticker only while some row in view animates, so a still list does not keep
// repainting. It is not started when animations are disabled.
void ThreadView::syncTicker() {
  const auto [first, last] = visibleRange();
  bool animates = false;
  for (int i = first; i <= last && !animates; ++i)
    animates = entries_[i].layout && entries_[i].layout->animates();
  if (animates && !ticker_->isAnimating() && !animationsDisabled(this)) ticker_->repeat();
  if (!animates && ticker_->isAnimating()) ticker_->stop();
}

void ThreadView::paintEvent(QPaintEvent*) {
  // Has to come before the visible range is read: laying rows out changes their heights, and with
  // them which rows are in view and where.
  ensureLaidOut();
  if ((!hosted_.empty() || liveTask_ || !media_.empty() || mediaInView()) && !placeQueued_) {
    // Rows laid out here may have made or moved a steps widget; widgets move outside a paint.
    placeQueued_ = true;
    // The flag keeps at most one placing queued, however many paints come before it runs. With the
    // view as context, the call is dropped if the view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
          placeQueued_ = false;
          placeHosted();
        },
        Qt::QueuedConnection);
  }
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const auto [first, last] = visibleRange();
  for (int i = first; i <= last; ++i) {
    const Entry& e = entries_[i];
    if (!e.layout || e.height <= 0) continue;
    std::optional<std::pair<int, int>> selected;
    // A selection dragged backwards has its position before its anchor; from 12 back to 5 it is
    // painted as 5 to 12.
    if (selection_ && selection_->key == e.key)
      selected = std::minmax(selection_->anchor, selection_->position);
    e.layout->paint(painter, QPointF(kSide, screenY(rowTop(i))), ticker_->value(), selected);
  }
}

// Finds the row under a viewport point, or -1 in the padding, in the gap between rows or outside
// the content.
int ThreadView::rowAtScreen(const QPointF& point) const {
  if (entries_.empty()) return -1;
  // Offset 0 puts the end of the content at the viewport's bottom. With a total of 2000, a
  // viewport of 600 and an offset of 100, the bottom edge is content 1900 and the top edge 1300.
  // Content shorter than the viewport gives negative values above it, which the next check turns
  // away.
  const qreal contentY = point.y() - viewportExtent() + total() - offset_;
  if (contentY < kPadTop || contentY >= total() - kPadBottom) return -1;
  const int row = rowAtContentY(contentY);
  if (row < 0 || contentY < rowTop(row) || contentY >= rowTop(row) + entries_[row].height)
    return -1;
  return row;
}

std::optional<int> ThreadView::textPosition(int row, const QPointF& point) const {
  const Entry& e = entries_[row];
  if (!e.layout || !e.layout->selectableText()) return std::nullopt;
  // From viewport to document coordinates: first the row's corner is taken off, then the place of
  // the text within the row. The fuzzy hit gives the nearest position, so a press beside a line
  // still finds one.
  const QPointF local = point - QPointF(kSide, screenY(rowTop(row))) - e.layout->selectableOrigin();
  const int position = e.layout->selectableText()->documentLayout()->hitTest(local, Qt::FuzzyHit);
  if (position < 0) return std::nullopt;
  return position;
}

void ThreadView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  // Key events go to the focused widget, so without this the copy shortcut would not reach the
  // list after a selection.
  setFocus(Qt::MouseFocusReason);
  pressAt_ = event->position();
  dragged_ = false;
  const int row = rowAtScreen(pressAt_);
  // A left press always ends the old selection. The new one starts empty, with anchor and position
  // equal, and is held by row key so that it survives rows being added before it.
  selection_.reset();
  if (row >= 0)
    if (const auto at = textPosition(row, pressAt_))
      selection_ = Selection{entries_[row].key, *at, *at};
  viewport()->update();
}

void ThreadView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !selection_) return;
  // Once set, this stays until the next press, so coming back to the start does not turn a drag
  // into a tap. The distance adds both axes: 3 across and 2 down make 5, which is past the slop of
  // 4.
  if ((event->position() - pressAt_).manhattanLength() > kDragSlop) dragged_ = true;
  if (!dragged_ || !model_) return;
  const int row = model_->indexOfKey(selection_->key);
  if (row < 0) return;
  const Entry& e = entries_[row];
  if (!e.layout || !e.layout->selectableText()) return;
  // Past the row's text the selection runs to its start or its end.
  const QPointF local =
      event->position() - QPointF(kSide, screenY(rowTop(row))) - e.layout->selectableOrigin();
  QTextDocument* doc = e.layout->selectableText();
  int position = doc->documentLayout()->hitTest(local, Qt::FuzzyHit);
  if (local.y() < 0) position = 0;
  // The document counts its closing paragraph separator as a character, so the last position is
  // one less: "abc" has a count of 4 and ends at 3.
  if (local.y() > doc->size().height()) position = doc->characterCount() - 1;
  if (position >= 0) selection_->position = position;
  viewport()->update();
}

void ThreadView::mouseReleaseEvent(QMouseEvent* event) {
  // After a drag the selection stays for copying, and a link under the pointer is not opened.
  if (event->button() != Qt::LeftButton || dragged_ || !model_) return;
  selection_.reset();
  const int row = rowAtScreen(event->position());
  if (row < 0) return;
  const Entry& e = entries_[row];
  if (!e.layout) return;
  // Hit regions are relative to the row's corner, and it is the point of release that counts, not
  // that of the press.
  const auto hit = e.layout->hitAt(event->position() - QPointF(kSide, screenY(rowTop(row))));
  if (!hit) return;
  switch (hit->kind) {
    case RowHit::Kind::link:
      emit linkActivated(hit->target);
      break;
    case RowHit::Kind::retry:
      emit retryRequested(e.key);
      break;
    case RowHit::Kind::loadOlder:
      emit loadOlderRequested();
      break;
  }
}

QString ThreadView::selectedText() const {
  if (!selection_ || !model_ || selection_->anchor == selection_->position) return {};
  const int row = model_->indexOfKey(selection_->key);
  // The text is read from the row's live document, so there is none once the row has left the
  // model or its layout was dropped.
  if (row < 0 || !entries_[row].layout || !entries_[row].layout->selectableText()) return {};
  return documentText(*entries_[row].layout->selectableText(), selection_->anchor,
                      selection_->position);
}

void ThreadView::copy(const QString& text) {
  // The clipboard service comes from the surrounding scope; without a scope or a clipboard in it,
  // or with empty text, nothing is copied.
  ProviderContainer* container = ProviderScope::of(this);
  if (!text.isEmpty() && container)
    if (auto clipboard = container->tryRead(clipboardProvider))
      detach(clipboard->setText(text), "copy from the thread");
}

void ThreadView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    copy(selectedText());
    // Accepted even when nothing is selected, so the shortcut does not go on to a parent widget.
    event->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void ThreadView::contextMenuEvent(QContextMenuEvent* event) {
  QString text = selectedText();
  if (text.isEmpty()) {
    const int row = rowAtScreen(event->pos());
    if (row >= 0 && entries_[row].layout && entries_[row].layout->selectableText())
      text = documentText(*entries_[row].layout->selectableText());
  }
  if (text.isEmpty()) return;
  event->accept();
  // The menu opens beside what it is anchored to: a point where the pointer is (the viewport
  // hands its events over in its own coordinates).
  auto* anchor = new QWidget(viewport());
  anchor->setGeometry(QRect(event->pos(), QSize(1, 1)));
  anchor->show();
  // The text is captured when the menu opens, so later changes to the row do not alter what is
  // copied. The anchor goes whether or not something was chosen. Both pointers are guarded because
  // the view, and its child the anchor, may be gone by then.
  openPopupMenu(
      anchor, {QStringLiteral("Copy")},
      [self = QPointer(this), anchor = QPointer(anchor), text](std::optional<int> chosen) {
        if (anchor) anchor->deleteLater();
        if (self && chosen == 0) self->copy(text);
      });
}

bool ThreadView::isLaidOut(const QString& key) const {
  const int row = model_ ? model_->indexOfKey(key) : -1;
  // Stays true after the layout has been dropped, because the entry keeps its height; keepsLayout
  // tells whether the layout itself is still there.
  return row >= 0 && entries_[row].measured;
}

bool ThreadView::keepsLayout(const QString& key) const {
  const int row = model_ ? model_->indexOfKey(key) : -1;
  return row >= 0 && entries_[row].layout != nullptr;
}

std::optional<qreal> ThreadView::revealOffset(const QString& key) const {
  const int row = model_ ? model_->indexOfKey(key) : -1;
  if (row < 0 || !entries_[row].measured) return std::nullopt;
  // Offsets count up from the newest end, so this is the content below the row. With a total of
  // 2000, a row from 1500 to 1700 gives 300.
  return total() - (rowTop(row) + entries_[row].height);
}

std::optional<qreal> ThreadView::topOffset(const QString& key) const {
  const int row = model_ ? model_->indexOfKey(key) : -1;
  if (row < 0 || !entries_[row].measured) return std::nullopt;
  // Not clamped: with a total of 2000, a viewport of 600 and a row top at 1500 this gives -100, as
  // no scroll position brings that row to the top. jumpTo clamps such values.
  return total() - rowTop(row) - viewportExtent();
}

// Answers for measured rows out of view too, so the box may lie above or below the viewport.
std::optional<QRectF> ThreadView::rowRect(const QString& key) const {
  const int row = model_ ? model_->indexOfKey(key) : -1;
  if (row < 0 || !entries_[row].measured) return std::nullopt;
  return QRectF(kSide, screenY(rowTop(row)), innerWidth(), entries_[row].height);
}
