// The thread list's rows that widgets draw (cards, steps, the live task card, media), laid
// over the list while their row is in view.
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
#include "core/widgets/brivo_loader.h"
#include "core/widgets/popup_menu.h"
#include "core/widgets/thin_scroll_bar.h"
#include "features/browser/presentation/widgets/task_timeline.h"
#include "features/conversations/thread/thread_row_widgets.h"
#include "features/conversations/thread/thread_view.h"
#include "features/media/presentation/widgets/media_thumbnails.h"

// --- rows drawn by widgets ------------------------------------------------------------------

bool ThreadView::hosted(const ThreadRow& row) const {
  // The live task row does not count here unless a painter is set for its kind: its widget is
  // given from outside and placed on its own in placeHosted.
  return row.kind == ThreadRow::Kind::steps || painters_.count(row.kind) > 0;
}

void ThreadView::setRowWidgets(ThreadRow::Kind kind, std::shared_ptr<ThreadRowWidgets> painter) {
  painters_[kind] = std::move(painter);
  // Dropping the layouts makes rows be measured again, now that widgets may decide their height;
  // the old heights stand until then.
  for (Entry& e : entries_) e.layout.reset();
  scheduleLayout();
}

// Makes the row's widget on first use and afterwards passes it new inputs only when the row
// differs from those it last got. A kind other than steps must have a painter, since at() throws
// without one; callers check that first.
QWidget* ThreadView::hostFor(const ThreadRow& row) {
  Hosted& hosted = hosted_[row.key];
  if (row.kind != ThreadRow::Kind::steps) {
    ThreadRowWidgets& painter = *painters_.at(row.kind);
    if (!hosted.widget) {
      hosted.widget = painter.make(row, viewport());
      hosted.inputs = row;
      // The filter is how the view hears that the widget wants another height: see LayoutRequest
      // in eventFilter.
      hosted.widget->installEventFilter(this);
    } else if (!(hosted.inputs == row)) {
      hosted.inputs = row;
      painter.update(hosted.widget, row);
    }
    return hosted.widget;
  }
  auto* steps = static_cast<TaskTimeline*>(hosted.widget);
  if (!steps) {
    steps = new TaskTimeline(row.entries, row.live, row.waiting, viewport());
    hosted.widget = steps;
    hosted.inputs = row;
    // Restores the open state placeHosted saved when the block last left the view; without it,
    // scrolling away and back would forget what the user had opened.
    if (const auto open = expandedSteps_.find(row.key); open != expandedSteps_.end())
      steps->setExpanded(open->second);
    steps->installEventFilter(this);
  } else if (!(hosted.inputs == row)) {
    hosted.inputs = row;
    steps->setInputs(row.entries, row.live, row.waiting);
  }
  return steps;
}

void ThreadView::setLiveTaskWidget(QWidget* widget) {
  if (liveTask_) liveTask_->removeEventFilter(this);
  liveTask_ = widget;
  if (widget) {
    widget->setParent(viewport());
    // Hidden until placeHosted finds its row in view and laid out, so it does not show at a stale
    // place.
    widget->hide();
    widget->installEventFilter(this);
  }
  const int row = model_ ? model_->indexOfKey(QString::fromLatin1(kLiveTaskKey)) : -1;
  // The row's height comes from this widget, so the old layout no longer fits. With a null widget
  // hostedHeight gives 0 and the row is not placed.
  if (row >= 0) entries_[row].layout.reset();
  scheduleLayout();
}

// Measuring may create the row's widget through hostFor, even for a row out of view; placeHosted
// lets such a widget go again. The width is cut to whole pixels, so 700.6 is measured as 700.
qreal ThreadView::hostedHeight(const ThreadRow& row, qreal width) {
  if (row.kind == ThreadRow::Kind::liveTask)
    return liveTask_ && liveTask_->hasHeightForWidth() ? liveTask_->heightForWidth(int(width)) : 0;
  // Steps need no painter but at least one entry; other kinds need a painter. Zero here also keeps
  // hostFor from being called without one.
  if (row.kind == ThreadRow::Kind::steps ? row.entries.isEmpty() : !painters_.count(row.kind))
    return 0;
  QWidget* widget = hostFor(row);
  const int w = int(width);
  return widget->hasHeightForWidth() ? widget->heightForWidth(w) : widget->sizeHint().height();
}

TaskTimeline* ThreadView::stepsWidget(const QString& key) const {
  const auto it = hosted_.find(key);
  // The kind is checked before the cast because the same map holds the painters' widgets too.
  if (it == hosted_.end() || it->second.inputs.kind != ThreadRow::Kind::steps) return nullptr;
  return static_cast<TaskTimeline*>(it->second.widget);
}

QWidget* ThreadView::rowWidget(const QString& key) const {
  const auto it = hosted_.find(key);
  return it == hosted_.end() ? nullptr : it->second.widget;
}

MediaThumbnails* ThreadView::mediaWidget(const QString& key) const {
  const auto it = media_.find(key);
  return it == media_.end() ? nullptr : it->second.widget;
}

// Lets paintEvent ask for a placing when a row with media is in view but no media widget exists
// yet.
bool ThreadView::mediaInView() const {
  const auto [first, last] = visibleRange();
  for (int i = first; i <= last; ++i)
    if (entries_[i].layout && entries_[i].layout->media()) return true;
  return false;
}

void ThreadView::placeMedia(int first, int last) {
  // Keys whose widgets stay; whatever is not in here after the loop is let go at the end.
  std::set<QString> shown;
  for (int i = first; i <= last; ++i) {
    const Entry& e = entries_[i];
    // Not laid out again yet: its media stay where they are until the layout places them.
    if (!e.layout && media_.count(e.key)) shown.insert(e.key);
    if (!e.layout || !e.layout->media() || e.height <= 0) continue;
    const ThreadRow& row = model_->rowAt(i);
    const MediaBlock& block = *e.layout->media();
    MediaHosted& hosted = media_[e.key];
    // Media views are replaced, not updated, when the files or their block change. The old one is
    // hidden at once because deleteLater only takes effect back in the event loop, and it would
    // otherwise show beside its successor.
    if (hosted.widget && (hosted.media != row.message.media || !(hosted.block == block))) {
      hosted.widget->hide();
      hosted.widget->deleteLater();
      hosted.widget = nullptr;
    }
    if (!hosted.widget) {
      hosted.widget = new MediaThumbnails(row.message.media, block.tileSize, block.alignment,
                                          block.documentsApart, viewport());
      hosted.media = row.message.media;
      hosted.block = block;
    }
    // A message on its way shows its media dimmed, as its bubble.
    const qreal opacity = e.layout->opacity();
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(hosted.widget->graphicsEffect());
    if (opacity < 1 && !effect) {
      effect = new QGraphicsOpacityEffect(hosted.widget);
      hosted.widget->setGraphicsEffect(effect);
    }
    // Removing the effect also deletes it, so it is not touched again: the next line runs only
    // below full opacity. A row going from 0.6 to 1 thus loses its effect instead of keeping one
    // at 1.
    if (effect && opacity >= 1) hosted.widget->setGraphicsEffect(nullptr);
    if (effect && opacity < 1) effect->setOpacity(opacity);
    // The block's rectangle is relative to the row, so it moves by the side margin and the row's
    // top on screen. Rounding goes outwards: a top of 10.4 and a height of 100.2 cover pixels 10
    // to 111.
    hosted.widget->setGeometry(block.rect.translated(kSide, screenY(rowTop(i))).toAlignedRect());
    hosted.widget->show();
    shown.insert(e.key);
  }
  for (auto it = media_.begin(); it != media_.end();) {
    if (shown.count(it->first)) {
      ++it;
      continue;
    }
    it->second.widget->hide();
    it->second.widget->deleteLater();
    it = media_.erase(it);
  }
}

void ThreadView::setUnderAssistantMessages(
    std::function<QWidget*(const Message&, QWidget* parent)> make) {
  underMessages_ = std::move(make);
  // Widgets from the previous maker go now; the next placing makes new ones for the rows in view,
  // or none if the new function is empty.
  for (auto& [key, under] : under_) {
    under.widget->hide();
    under.widget->deleteLater();
  }
  under_.clear();
  scheduleLayout();
}

QWidget* ThreadView::underMessageWidget(const QString& key) const {
  const auto it = under_.find(key);
  return it == under_.end() ? nullptr : it->second.widget;
}

void ThreadView::placeUnderMessages(int first, int last) {
  std::set<QString> shown;
  if (underMessages_) {
    for (int i = first; i <= last; ++i) {
      const Entry& e = entries_[i];
      const ThreadRow& row = model_->rowAt(i);
      if (row.kind != ThreadRow::Kind::message || row.message.role != MessageRole::assistant)
        continue;
      UnderMessage& under = under_[e.key];
      // Only another conversation or another text calls for a new widget; other changes to the
      // message leave the present one in place.
      if (under.widget &&
          (under.conversationId != row.message.conversationId || under.text != row.message.text)) {
        under.widget->hide();
        under.widget->deleteLater();
        under.widget = nullptr;
      }
      if (!under.widget) {
        // The maker has to return a widget: its size hint is read and its geometry set right
        // after.
        under.widget = underMessages_(row.message, viewport());
        under.conversationId = row.message.conversationId;
        under.text = row.message.text;
      }
      // Just below the row, as wide as the list, as high as it asks (nothing, for most).
      const QSize hint = under.widget->sizeHint();
      // Nothing is reserved for this widget, so it begins in the gap under the row; one higher
      // than kGap, 18, reaches over the row below.
      under.widget->setGeometry(
          QRectF(kSide, screenY(rowTop(i)) + e.height, innerWidth(), std::max(hint.height(), 0))
              .toAlignedRect());
      under.widget->show();
      shown.insert(e.key);
    }
  }
  for (auto it = under_.begin(); it != under_.end();) {
    if (shown.count(it->first)) {
      ++it;
      continue;
    }
    if (it->second.widget) {
      it->second.widget->hide();
      it->second.widget->deleteLater();
    }
    it = under_.erase(it);
  }
}

// Runs from the event loop after a paint, and brings the widgets in line with the rows in view:
// media first, then those under messages, then whole rows. Each group is placed first and then
// swept of what is no longer shown.
void ThreadView::placeHosted() {
  if (!model_) return;
  const auto [first, last] = visibleRange();
  placeMedia(first, last);
  placeUnderMessages(first, last);
  std::set<QString> shown;
  bool liveTaskShown = false;
  for (int i = first; i <= last; ++i) {
    const Entry& e = entries_[i];
    const ThreadRow& row = model_->rowAt(i);
    if (row.kind == ThreadRow::Kind::liveTask && liveTask_ && e.layout && e.height > 0) {
      liveTask_->setGeometry(
          QRectF(kSide, screenY(rowTop(i)), innerWidth(), e.height).toAlignedRect());
      liveTask_->show();
      liveTaskShown = true;
      continue;
    }
    if (!hosted(row)) continue;
    // Marked as shown before the layout check, so a row waiting to be laid out again keeps its
    // widget instead of losing and remaking it.
    shown.insert(e.key);
    // Not laid out yet: the layout makes its widget and the next placing puts it there.
    if (!e.layout || e.height <= 0) continue;
    // Laid out earlier, its widget let go while out of view.
    QWidget* widget = hostFor(row);
    // The widget covers the row from hostedTop down. In a row 120 high with a hostedTop of 30, it
    // sits 30 lower and is 90 high.
    const qreal top = e.layout->hostedTop();
    widget->setGeometry(
        QRectF(kSide, screenY(rowTop(i)) + top, innerWidth(), e.height - top).toAlignedRect());
    widget->show();
  }
  // Hidden but not deleted, unlike the others: the view did not make this widget and has no way to
  // make it again.
  if (liveTask_ && !liveTaskShown) liveTask_->hide();
  for (auto it = hosted_.begin(); it != hosted_.end();) {
    if (shown.count(it->first)) {
      ++it;
      continue;
    }
    // Out of view: the widget goes, a steps block's open state stays with the key.
    if (it->second.inputs.kind == ThreadRow::Kind::steps)
      expandedSteps_[it->first] = static_cast<TaskTimeline*>(it->second.widget)->expanded();
    // The widget lives on until the event loop deletes it; without the filter, its late layout
    // requests no longer reach the view.
    it->second.widget->removeEventFilter(this);
    it->second.widget->hide();
    it->second.widget->deleteLater();
    it = hosted_.erase(it);
  }
}

bool ThreadView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::LayoutRequest && model_ && watched == liveTask_) {
    // The card's content changed: its row takes its new height.
    const int row = model_->indexOfKey(QString::fromLatin1(kLiveTaskKey));
    if (row >= 0) {
      Entry& e = entries_[row];
      // A layout request need not change the height, so a pass is queued only when the height
      // differs or the row has no layout.
      if (!e.layout || hostedHeight(model_->rowAt(row), innerWidth()) != e.height) {
        e.layout.reset();
        scheduleLayout();
      }
    }
  } else if (event->type() == QEvent::LayoutRequest && model_) {
    // A steps block opened or closed: its row takes its new height.
    for (const auto& [key, hosted] : hosted_) {
      if (hosted.widget != watched) continue;
      const int row = model_->indexOfKey(key);
      if (row < 0) break;
      Entry& e = entries_[row];
      // The row's height includes the part above the widget, so that is taken off before
      // comparing. With a row of 120 and a hostedTop of 30, a widget now asking for 240 is
      // compared with 90 and the row is laid out again. A row without a layout is skipped, as it
      // will be measured anyway.
      if (e.layout &&
          hostedHeight(model_->rowAt(row), innerWidth()) != e.height - e.layout->hostedTop()) {
        e.layout.reset();
        scheduleLayout();
      }
      break;
    }
  }
  // The event is only observed: the widget still gets it and does its own layout.
  return QAbstractScrollArea::eventFilter(watched, event);
}
