/*
 * Draws a scrolling list of rows itself, laying out those in view and keeping an estimated or
 * measured height for the others. Model signals keep entries_ in step with the model, and a
 * Fenwick tree over the heights turns positions into rows and back. offset_ is the distance from
 * the newest end, so a height change below the view must be added to it to hold the view still.
 * Changes queue one shared pass that measures rows, clamps the offset, places child widgets and
 * runs callbacks. Painting measures too, but leaves moving widgets to a queued call.
 */
#include "features/conversations/presentation/widgets/thread_view.h"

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
#include "features/conversations/presentation/widgets/thread_row_widgets.h"
#include "features/media/presentation/widgets/media_thumbnails.h"

namespace {
// Pixels one notch of the wheel moves.
constexpr qreal kWheelStep = 60;
// A press that moves less than this is a tap, not a selection.
constexpr qreal kDragSlop = 4;
}  // namespace

ThreadView::ThreadView(QWidget* parent)
    : QAbstractScrollArea(parent),
      scroll_(new ClockAnimation(this, kScrollDuration)),
      ticker_(new ClockAnimation(this, BrivoLoader::kCycle)) {
  setObjectName(QStringLiteral("thread-list"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Always there, so that rows keep their width when the list outgrows the view.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  styleThinScrollBar(verticalScrollBar());
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  connect(scroll_, &ClockAnimation::valueChanged, this, [this](double t) {
    setOffset(scrollFrom_ + (scrollTo_ - scrollFrom_) * Ease::outCubic(t));
  });
  connect(scroll_, &ClockAnimation::completed, this, [this] { emit scrollEnded(); });
  connect(ticker_, &ClockAnimation::valueChanged, viewport(), [this] { viewport()->update(); });
}

ThreadView::~ThreadView() = default;

// Null detaches the view and leaves it empty. With a model, entries_ must match its rows index for
// index, because the other methods use one index for both.
void ThreadView::setModel(ThreadListModel* model) {
  if (model_) disconnect(model_, nullptr, this, nullptr);
  model_ = model;
  entries_.clear();
  if (model_) {
    auto reset = [this] {
      entries_.clear();
      const qreal width = innerWidth();
      // Heights start as estimates; layRow puts in the real one once the row comes into view.
      for (const ThreadRow& row : model_->rows())
        entries_.push_back({.key = row.key, .height = estimatedRowHeight(row, width)});
      rebuildTree();
      selection_.reset();
      scheduleLayout();
    };
    connect(model_, &QAbstractItemModel::modelReset, this, reset);
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
              const qreal width = innerWidth();
              std::vector<Entry> added;
              for (int i = first; i <= last; ++i) {
                const ThreadRow& row = model_->rowAt(i);
                added.push_back({.key = row.key, .height = estimatedRowHeight(row, width)});
              }
              // Rows that arrive below the view do not move what is in view.
              const qreal before = total();
              const qreal at =
                  first < int(entries_.size()) ? kPadTop + prefix(first) : before - kPadBottom;
              // The view's bottom edge is at before - offset_. With a total of 1000 and an offset
              // of 200 that is 800; rows adding 100 at 900 raise the offset to 300, and 1100 - 300
              // is 800 again. As long as kPadBottom is above 0, an append at offset 0 does not
              // count as below, so the view stays at the newest end.
              const bool below = at >= before - offset_;
              entries_.insert(entries_.begin() + first, std::make_move_iterator(added.begin()),
                              std::make_move_iterator(added.end()));
              rebuildTree();
              if (below) offset_ += total() - before;
              scheduleLayout();
            });
    connect(model_, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) {
              // The model has already dropped these rows, so their keys come from entries_, which
              // still holds them.
              for (int i = first; i <= last; ++i)
                if (selection_ && entries_[i].key == selection_->key) selection_.reset();
              const qreal before = total();
              const bool below = kPadTop + prefix(first) >= before - offset_;
              entries_.erase(entries_.begin() + first, entries_.begin() + last + 1);
              rebuildTree();
              if (below) offset_ = std::max<qreal>(0, offset_ - (before - total()));
              scheduleLayout();
            });
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
              for (int i = topLeft.row(); i <= bottomRight.row(); ++i) {
                Entry& e = entries_[i];
                // The old height stays in the tree until layRow measures the row again, so
                // positions hold meanwhile.
                e.layout.reset();
                // A changed text invalidates a selection inside it.
                if (selection_ && selection_->key == e.key) selection_.reset();
              }
              scheduleLayout();
            });
    reset();
  }
}

void ThreadView::setImageSource(std::function<std::optional<QImage>(const QUrl&)> source) {
  images_ = std::move(source);
}

// A layout whose document uses this url may look different now, so it is dropped along with the
// cached streaming document. Other rows keep theirs.
void ThreadView::imageArrived(const QUrl& url) {
  if (streaming_.doc && streaming_.doc->images().contains(url)) streaming_ = {};
  for (Entry& e : entries_)
    if (e.layout && e.layout->markdown() && e.layout->markdown()->images().contains(url))
      e.layout.reset();
  scheduleLayout();
}

// --- geometry -------------------------------------------------------------------------------

qreal ThreadView::innerWidth() const {
  // The floor of 40 keeps the width positive when the viewport is narrower than its two side
  // margins.
  return std::max<qreal>(40, viewport()->width() - 2 * kSide);
}

// A row's share of the content height: its own height plus the gap above it. The first row has no
// gap, and a row of height 0 takes none either, so it leaves no double gap behind.
qreal ThreadView::extentOf(int row) const {
  const qreal h = entries_[row].height;
  return h > 0 ? h + (row > 0 ? kGap : 0) : 0;
}

// Fills the tree in one pass. i & -i is the lowest set bit of i; node i sums that many rows,
// ending at row i - 1, and is then added into its parent. Node 6 covers rows 4 and 5 and goes into
// node 8.
void ThreadView::rebuildTree() {
  const int n = int(entries_.size());
  tree_.assign(n + 1, 0);
  for (int i = 1; i <= n; ++i) {
    tree_[i] += extentOf(i - 1);
    const int parent = i + (i & -i);
    if (parent <= n) tree_[parent] += tree_[i];
  }
}

void ThreadView::addToTree(int row, qreal delta) {
  for (int i = row + 1; i < int(tree_.size()); i += i & -i) tree_[i] += delta;
}

// Sums the extents of the first count rows: prefix(7) adds nodes 7, 6 and 4.
qreal ThreadView::prefix(int count) const {
  qreal sum = 0;
  for (int i = count; i > 0; i -= i & -i) sum += tree_[i];
  return sum;
}

qreal ThreadView::total() const { return kPadTop + prefix(int(entries_.size())) + kPadBottom; }

int ThreadView::rowAtContentY(qreal y) const {
  // The first row whose extent ends below y.
  const int n = int(entries_.size());
  int pos = 0;
  qreal rest = y - kPadTop;
  int step = 1;
  while (step * 2 <= n) step *= 2;
  // Takes a node whenever its whole sum fits into what is left of y. With extents 50, 0 and 60, a
  // rest of 50 takes node 2 and ends at row 2: the <= passes over rows of height 0 and gives a
  // boundary to the row after it.
  for (; step > 0; step /= 2)
    if (pos + step <= n && tree_[pos + step] <= rest) {
      pos += step;
      rest -= tree_[pos];
    }
  // A y past the end gives the last row, an empty list -1.
  return std::min(pos, n - 1);
}

qreal ThreadView::rowTop(int row) const {
  return kPadTop + prefix(row) + (extentOf(row) > 0 && row > 0 ? kGap : 0);
}

// Content y runs down from the oldest row, offset_ up from the bottom. With a viewport of 400, a
// total of 1000 and an offset of 200, content y 400 lands at 0 and 800 at 400, the two edges of
// the view.
qreal ThreadView::screenY(qreal contentY) const {
  return viewportExtent() - total() + contentY + offset_;
}

qreal ThreadView::maxExtent() const { return std::max<qreal>(0, total() - viewportExtent()); }

std::pair<int, int> ThreadView::visibleRange() const {
  if (entries_.empty()) return {0, -1};
  const qreal top = total() - offset_ - viewportExtent();
  const qreal bottom = total() - offset_;
  const int first = rowAtContentY(std::max<qreal>(0, top));
  int last = first;
  while (last + 1 < int(entries_.size()) && rowTop(last + 1) < bottom) ++last;
  return {first, last};
}

// The style points at streaming_ and captures this, so it must not outlive the view.
RowStyle ThreadView::rowStyle() const {
  const QWidget* top = window();
  return RowStyle{.palette = AppPalette::of(this),
                  .clock = clockOf(this),
                  .windowWidth = qreal(top ? top->width() : width()),
                  .imageFor = images_,
                  .streaming = &streaming_,
                  .hostedHeight =
                      [this](const ThreadRow& row, qreal width) {
                        // Measuring may create the row's widget through hostFor, which a const
                        // method could not do.
                        return const_cast<ThreadView*>(this)->hostedHeight(row, width);
                      },
                  .layout = rowLayout_};
}

// --- rows drawn by widgets ------------------------------------------------------------------

bool ThreadView::hosted(const ThreadRow& row) const {
  return row.kind == ThreadRow::Kind::steps || painters_.count(row.kind) > 0;
}

void ThreadView::setRowWidgets(ThreadRow::Kind kind, std::shared_ptr<ThreadRowWidgets> painter) {
  painters_[kind] = std::move(painter);
  for (Entry& e : entries_) e.layout.reset();
  scheduleLayout();
}

QWidget* ThreadView::hostFor(const ThreadRow& row) {
  Hosted& hosted = hosted_[row.key];
  if (row.kind != ThreadRow::Kind::steps) {
    ThreadRowWidgets& painter = *painters_.at(row.kind);
    if (!hosted.widget) {
      hosted.widget = painter.make(row, viewport());
      hosted.inputs = row;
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
    if (const auto open = expandedSteps_.find(row.key); open != expandedSteps_.end())
      steps->setExpanded(open->second);
    steps->installEventFilter(this);
  } else if (!(hosted.inputs == row)) {
    hosted.inputs = row;
    steps->setInputs(row.entries, row.live, row.waiting);
  }
  return steps;
}

// The widget becomes a child of the viewport and stays hidden until placeHosted finds its row in
// view. With null, hostedHeight gives 0 for that row.
void ThreadView::setLiveTaskWidget(QWidget* widget) {
  if (liveTask_) liveTask_->removeEventFilter(this);
  liveTask_ = widget;
  if (widget) {
    widget->setParent(viewport());
    widget->hide();
    widget->installEventFilter(this);
  }
  const int row = model_ ? model_->indexOfKey(QString::fromLatin1(kLiveTaskKey)) : -1;
  if (row >= 0) entries_[row].layout.reset();
  scheduleLayout();
}

// 0 means there is nothing to show: no live task widget, no step entries, or no painter for the
// kind. In the other cases the widget has to exist to be measured, so asking for a height can
// create it.
qreal ThreadView::hostedHeight(const ThreadRow& row, qreal width) {
  if (row.kind == ThreadRow::Kind::liveTask)
    return liveTask_ && liveTask_->hasHeightForWidth() ? liveTask_->heightForWidth(int(width)) : 0;
  if (row.kind == ThreadRow::Kind::steps ? row.entries.isEmpty() : !painters_.count(row.kind))
    return 0;
  QWidget* widget = hostFor(row);
  const int w = int(width);
  return widget->hasHeightForWidth() ? widget->heightForWidth(w) : widget->sizeHint().height();
}

TaskTimeline* ThreadView::stepsWidget(const QString& key) const {
  const auto it = hosted_.find(key);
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

bool ThreadView::mediaInView() const {
  const auto [first, last] = visibleRange();
  for (int i = first; i <= last; ++i)
    if (entries_[i].layout && entries_[i].layout->media()) return true;
  return false;
}

void ThreadView::placeMedia(int first, int last) {
  std::set<QString> shown;
  for (int i = first; i <= last; ++i) {
    const Entry& e = entries_[i];
    // Not laid out again yet: its media stay where they are until the layout places them.
    if (!e.layout && media_.count(e.key)) shown.insert(e.key);
    if (!e.layout || !e.layout->media() || e.height <= 0) continue;
    const ThreadRow& row = model_->rowAt(i);
    const MediaBlock& block = *e.layout->media();
    MediaHosted& hosted = media_[e.key];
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
    // Taking the effect off deletes it. This condition and the next exclude each other, so the
    // deleted effect is not touched again.
    if (effect && opacity >= 1) hosted.widget->setGraphicsEffect(nullptr);
    if (effect && opacity < 1) effect->setOpacity(opacity);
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

// Moves child widgets onto the rows in view and lets the others go. It relies on current heights,
// so a layout pass calls it after ensureLaidOut; a call from setOffset may meet rows without a
// layout and leaves those for a later placing.
void ThreadView::placeHosted() {
  if (!model_) return;
  const auto [first, last] = visibleRange();
  placeMedia(first, last);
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
    // Marked before the layout check, so that a row waiting for a new layout does not lose its
    // widget to the sweep below.
    shown.insert(e.key);
    // Not laid out yet: the layout makes its widget and the next placing puts it there.
    if (!e.layout || e.height <= 0) continue;
    // Laid out earlier, its widget let go while out of view.
    QWidget* widget = hostFor(row);
    const qreal top = e.layout->hostedTop();
    widget->setGeometry(
        QRectF(kSide, screenY(rowTop(i)) + top, innerWidth(), e.height - top).toAlignedRect());
    widget->show();
  }
  if (liveTask_ && !liveTaskShown) liveTask_->hide();
  for (auto it = hosted_.begin(); it != hosted_.end();) {
    if (shown.count(it->first)) {
      ++it;
      continue;
    }
    // Out of view: the widget goes, a steps block's open state stays with the key.
    if (it->second.inputs.kind == ThreadRow::Kind::steps)
      expandedSteps_[it->first] = static_cast<TaskTimeline*>(it->second.widget)->expanded();
    it->second.widget->removeEventFilter(this);
    it->second.widget->hide();
    it->second.widget->deleteLater();
    it = hosted_.erase(it);
  }
}

// A layout request that leaves a laid out row's height as it was is ignored, so only a real change
// of size costs a new layout.
bool ThreadView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::LayoutRequest && model_ && watched == liveTask_) {
    // The card's content changed: its row takes its new height.
    const int row = model_->indexOfKey(QString::fromLatin1(kLiveTaskKey));
    if (row >= 0) {
      Entry& e = entries_[row];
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
      // hostedHeight reaches hostFor with a key already in the map, so nothing is inserted while
      // the loop holds a reference into it.
      if (e.layout &&
          hostedHeight(model_->rowAt(row), innerWidth()) != e.height - e.layout->hostedTop()) {
        e.layout.reset();
        scheduleLayout();
      }
      break;
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

// --- layout ---------------------------------------------------------------------------------

void ThreadView::layRow(int row, const RowStyle& style) {
  Entry& e = entries_[row];
  const qreal width = innerWidth();
  e.layout = layoutRow(model_->rowAt(row), width, style);
  e.layoutWidth = width;
  ++layouts_;
  const qreal height = e.layout->height();
  if (e.measured && height == e.height) return;
  const qreal before = extentOf(row);
  // A row below the view that changes height must not move what is in view.
  const bool below = rowTop(row) >= total() - offset_;
  // The old extent and the row's position are read above this line, while the tree and the height
  // still agree.
  e.height = height;
  e.measured = true;
  // A row growing from height 0 to 30 can gain its gap as well, so the difference is taken between
  // extents, not heights.
  const qreal delta = extentOf(row) - before;
  if (delta == 0) return;
  addToTree(row, delta);
  if (below) offset_ += delta;
}

void ThreadView::ensureLaidOut() {
  if (!model_ || entries_.empty()) return;
  const RowStyle style = rowStyle();
  laidWith_ = style.palette;
  const qreal width = innerWidth();
  // A list opened at its oldest end stays there while the rows in view are measured.
  const bool atOldest = offset_ > 0 && offset_ >= maxExtent() - 0.5;
  std::pair<int, int> range;
  // Rows measured for the first time can bring others into view; a few rounds settle it.
  for (int round = 0; round < 4; ++round) {
    range = visibleRange();
    bool changed = false;
    for (int i = range.first; i <= range.second; ++i) {
      Entry& e = entries_[i];
      // Rows out of view may hold a layout for an older width; they are redone once they show.
      if (e.layout && e.layoutWidth == width) continue;
      const qreal before = e.height;
      layRow(i, style);
      changed = changed || e.height != before;
    }
    if (!changed) break;
  }
  offset_ = atOldest ? maxExtent() : std::clamp<qreal>(offset_, 0, maxExtent());
  trimCache(range.first, range.second);
  syncScrollBar();
  syncTicker();
}

int ThreadView::cachedLayouts() const {
  return int(std::count_if(entries_.begin(), entries_.end(),
                           [](const Entry& e) { return e.layout != nullptr; }));
}

void ThreadView::trimCache(int first, int last) {
  // Only layouts are dropped. The heights stay, so nothing moves, and a dropped row is laid out
  // again when it returns to view.
  if (cachedLayouts() <= kCacheCap) return;
  constexpr int kKeep = kCacheCap / 4;
  for (int i = 0; i < int(entries_.size()); ++i)
    if (i < first - kKeep || i > last + kKeep) entries_[i].layout.reset();
}

void ThreadView::scheduleLayout() {
  viewport()->update();
  if (layoutQueued_) return;
  layoutQueued_ = true;
  // The next turn of the event loop is the next frame: changes made meanwhile share one pass.
  QMetaObject::invokeMethod(this, &ThreadView::layoutPass, Qt::QueuedConnection);
}

void ThreadView::layoutPass() {
  // Cleared first, so that a change made during this pass, for instance by a callback, queues
  // another one.
  layoutQueued_ = false;
  ensureLaidOut();
  placeHosted();
  emit offsetChanged(offset_);
  // Moved out before they run: a callback that calls afterLayout then adds to the next pass
  // instead of the list being walked.
  auto hooks = std::move(afterLayout_);
  afterLayout_.clear();
  for (auto& hook : hooks) hook();
  emit laidOut();
  viewport()->update();
}

// Runs a pass at once for callers that need positions now. One that is already queued still runs
// later.
void ThreadView::layoutNow() { layoutPass(); }

void ThreadView::afterLayout(std::function<void()> callback) {
  afterLayout_.push_back(std::move(callback));
  scheduleLayout();
}

// --- scrolling ------------------------------------------------------------------------------

void ThreadView::setOffset(qreal offset, bool clamp) {
  // An offset set without clamping may lie past either end until ensureLaidOut brings it back.
  const qreal next = clamp ? std::clamp<qreal>(offset, 0, maxExtent()) : offset;
  if (next == offset_) return;
  offset_ = next;
  syncScrollBar();
  placeHosted();
  viewport()->update();
  emit offsetChanged(offset_);
}

void ThreadView::jumpTo(qreal offset) {
  scroll_->stop();
  setOffset(offset);
}

void ThreadView::animateTo(qreal offset) {
  // Starts from the current offset, so a call during a running scroll carries on from where the
  // view is. Both ends are stored first because the clock's values become offsets between them.
  scrollFrom_ = offset_;
  scrollTo_ = std::clamp<qreal>(offset, 0, maxExtent());
  scroll_->setValue(0);
  // There is no way to go, but listeners still get their end signal.
  if (scrollTo_ == scrollFrom_) {
    emit scrollEnded();
    return;
  }
  scroll_->forward();
}

bool ThreadView::isAnimating() const { return scroll_->isAnimating(); }

void ThreadView::syncScrollBar() {
  // Setting the bar's value leads to scrollContentsBy, which would treat it as the user scrolling
  // and stop a running animation. The flag tells the two apart.
  syncing_ = true;
  QScrollBar* bar = verticalScrollBar();
  const int max = int(std::ceil(maxExtent()));
  bar->setRange(0, max);
  bar->setPageStep(int(viewportExtent()));
  bar->setSingleStep(int(kWheelStep / 3));
  // The bar counts from the oldest end, offset_ from the newest: with a maximum extent of 600, an
  // offset of 200 puts the bar at 400.
  bar->setValue(int(std::lround(maxExtent() - offset_)));
  syncing_ = false;
}

void ThreadView::userScroll(qreal newOffset) {
  scroll_->stop();
  const qreal before = offset_;
  setOffset(newOffset);
  // Compared after clamping: true means the view moved towards older rows, and pushing against an
  // end gives false.
  emit userScrolled(offset_ > before);
  scheduleLayout();
  emit scrollEnded();
}

void ThreadView::scrollContentsBy(int, int) {
  if (syncing_) return;
  userScroll(maxExtent() - verticalScrollBar()->value());
}

void ThreadView::wheelEvent(QWheelEvent* event) {
  const QPoint pixels = event->pixelDelta();
  // A pixel delta wins where there is one. Otherwise 120 units make a notch, so 120 gives 60
  // pixels and -40 gives -20. Positive moves towards older rows.
  const qreal delta = !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 120.0 * kWheelStep;
  if (delta == 0) return;
  userScroll(offset_ + delta);
  event->accept();
}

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
    if (laidWith_ && *laidWith_ == now) return;
    styleThinScrollBar(verticalScrollBar());
    for (Entry& e : entries_) e.layout.reset();
    scheduleLayout();
  }
}

// The ticker runs only for rows in view that animate, so a still thread is not repainted on every
// tick. With animations disabled it is not started.
void ThreadView::syncTicker() {
  const auto [first, last] = visibleRange();
  bool animates = false;
  for (int i = first; i <= last && !animates; ++i)
    animates = entries_[i].layout && entries_[i].layout->animates();
  if (animates && !ticker_->isAnimating() && !animationsDisabled(this)) ticker_->repeat();
  if (!animates && ticker_->isAnimating()) ticker_->stop();
}

void ThreadView::paintEvent(QPaintEvent*) {
  // setOffset repaints without queuing a layout, so rows new to the view are measured here.
  ensureLaidOut();
  if ((!hosted_.empty() || liveTask_ || !media_.empty() || mediaInView()) && !placeQueued_) {
    // Rows laid out here may have made or moved a steps widget; widgets move outside a paint.
    placeQueued_ = true;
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
    // Dragging backwards leaves the anchor after the position; minmax orders them, so 12 and 5
    // become 5 and 12.
    std::optional<std::pair<int, int>> selected;
    if (selection_ && selection_->key == e.key)
      selected = std::minmax(selection_->anchor, selection_->position);
    e.layout->paint(painter, QPointF(kSide, screenY(rowTop(i))), ticker_->value(), selected);
  }
}

// The inverse of screenY. Padding and the gaps between rows give -1, although rowAtContentY counts
// a gap as part of the row beneath it.
int ThreadView::rowAtScreen(const QPointF& point) const {
  if (entries_.empty()) return -1;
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
  // Both the row's place on screen and the text's place within the row come off the point, since
  // hitTest expects document coordinates.
  const QPointF local = point - QPointF(kSide, screenY(rowTop(row))) - e.layout->selectableOrigin();
  const int position = e.layout->selectableText()->documentLayout()->hitTest(local, Qt::FuzzyHit);
  if (position < 0) return std::nullopt;
  return position;
}

void ThreadView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  pressAt_ = event->position();
  dragged_ = false;
  const int row = rowAtScreen(pressAt_);
  // A left press drops the old selection. On text it starts an empty one, with both ends at the
  // pressed position, for a drag to widen. The row is remembered by key because its index shifts
  // as rows come and go.
  selection_.reset();
  if (row >= 0)
    if (const auto at = textPosition(row, pressAt_))
      selection_ = Selection{entries_[row].key, *at, *at};
  viewport()->update();
}

void ThreadView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !selection_) return;
  // Distances across and down are added: 2 and 3 make 5, which is past the slop of 4. The press
  // then stays a drag even if the pointer comes back.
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
  // characterCount includes the closing paragraph mark: for the text abc it is 4, and the last
  // cursor position is 3.
  if (local.y() > doc->size().height()) position = doc->characterCount() - 1;
  if (position >= 0) selection_->position = position;
  viewport()->update();
}

void ThreadView::mouseReleaseEvent(QMouseEvent* event) {
  // After a drag the selection stays and nothing is activated. What follows handles a tap.
  if (event->button() != Qt::LeftButton || dragged_ || !model_) return;
  selection_.reset();
  const int row = rowAtScreen(event->position());
  if (row < 0) return;
  const Entry& e = entries_[row];
  if (!e.layout) return;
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

// Empty when both ends meet or the row has no layout, as the characters are read from the layout's
// document.
QString ThreadView::selectedText() const {
  if (!selection_ || !model_ || selection_->anchor == selection_->position) return {};
  const int row = model_->indexOfKey(selection_->key);
  if (row < 0 || !entries_[row].layout || !entries_[row].layout->selectableText()) return {};
  QTextCursor cursor(entries_[row].layout->selectableText());
  cursor.setPosition(selection_->anchor);
  cursor.setPosition(selection_->position, QTextCursor::KeepAnchor);
  // Qt separates paragraphs in selected text with U+2029, so these become newlines for plain text.
  return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

void ThreadView::copy(const QString& text) {
  ProviderContainer* container = ProviderScope::of(this);
  if (!text.isEmpty() && container)
    if (auto clipboard = container->tryRead(clipboardProvider))
      detach(clipboard->setText(text), "copy from the thread");
}

void ThreadView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    copy(selectedText());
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
      text = entries_[row].layout->selectableText()->toPlainText();
  }
  if (text.isEmpty()) return;
  event->accept();
  // The menu opens beside what it is anchored to: a point where the pointer is (the viewport
  // hands its events over in its own coordinates).
  auto* anchor = new QWidget(viewport());
  anchor->setGeometry(QRect(event->pos(), QSize(1, 1)));
  anchor->show();
  openPopupMenu(
      anchor, {QStringLiteral("Copy")},
      [self = QPointer(this), anchor = QPointer(anchor), text](std::optional<int> chosen) {
        if (anchor) anchor->deleteLater();
        // The view may be gone by the time the menu answers, hence the QPointer. The text was
        // captured when the menu opened, so later changes to the row do not affect it, and an
        // answer without a value never equals 0.
        if (self && chosen == 0) self->copy(text);
      });
}

// This stays true after trimCache drops the layout, because the measured height is kept.
bool ThreadView::isLaidOut(const QString& key) const {
  const int row = model_ ? model_->indexOfKey(key) : -1;
  return row >= 0 && entries_[row].measured;
}

// The offset that puts the row's bottom edge on the view's bottom edge: with a total of 1000, a
// row from 700 to 750 gives 250.
std::optional<qreal> ThreadView::revealOffset(const QString& key) const {
  const int row = model_ ? model_->indexOfKey(key) : -1;
  if (row < 0 || !entries_[row].measured) return std::nullopt;
  return total() - (rowTop(row) + entries_[row].height);
}

// The offset that puts the row's top at the top of the view. In a viewport of 400 that same row
// gives -100, as too little lies beneath it to fill the view; animateTo clamps this to 0.
std::optional<qreal> ThreadView::topOffset(const QString& key) const {
  const int row = model_ ? model_->indexOfKey(key) : -1;
  if (row < 0 || !entries_[row].measured) return std::nullopt;
  return total() - rowTop(row) - viewportExtent();
}

// Given in viewport coordinates and possibly outside the visible part. There is no value before
// the row is measured, since its height is only an estimate until then.
std::optional<QRectF> ThreadView::rowRect(const QString& key) const {
  const int row = model_ ? model_->indexOfKey(key) : -1;
  if (row < 0 || !entries_[row].measured) return std::nullopt;
  return QRectF(kSide, screenY(rowTop(row)), innerWidth(), entries_[row].height);
}
