/*
 * Shows a thread as a list anchored at its newest end: offset_ is the distance scrolled up from
 * the bottom, so 0 shows the newest row. entries_ mirrors the model row for row, with heights that
 * are estimated first and measured when a row is laid out, and tree_ sums them for quick lookup. A
 * change in the model or an arriving image queues one layout pass, which measures the rows in
 * view, settles the offset and then runs the waiting callbacks. Timers afterwards lay out
 * neighbouring rows and drop layouts far from the view.
 */
#include "features/conversations/thread/thread_view.h"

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
#include "core/utils/freed_memory.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/popup_menu.h"
#include "core/widgets/thin_scroll_bar.h"
#include "features/browser/presentation/widgets/task_timeline.h"
#include "features/conversations/thread/thread_row_widgets.h"
#include "features/conversations/thread/thread_view_accessible.h"
#include "features/media/presentation/widgets/media_thumbnails.h"

namespace {
// Pixels one notch of the wheel moves.
constexpr qreal kWheelStep = 60;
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
  installThreadViewAccessibility();
  connect(scroll_, &ClockAnimation::valueChanged, this, [this](double t) {
    setOffset(scrollFrom_ + (scrollTo_ - scrollFrom_) * Ease::outCubic(t));
  });
  connect(scroll_, &ClockAnimation::completed, this, [this] { emit scrollEnded(); });
  connect(ticker_, &ClockAnimation::valueChanged, viewport(), [this] { viewport()->update(); });
}

ThreadView::~ThreadView() = default;

void ThreadView::setModel(ThreadListModel* model) {
  if (model_) disconnect(model_, nullptr, this, nullptr);
  model_ = model;
  entries_.clear();
  if (model_) {
    // Connected to the model's reset and also called once below, so a model that already has rows
    // fills the view at once.
    auto reset = [this] {
      entries_.clear();
      const qreal width = innerWidth();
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
              // The content position where the new rows go, taken before they are inserted; for
              // rows added at the end it is the bottom without its padding.
              const qreal at =
                  first < int(entries_.size()) ? kPadTop + prefix(first) : before - kPadBottom;
              // before - offset_ is the content position of the view's lower edge. With 1000
              // pixels in all and an offset of 200 that is 800: rows put in at 900 are below it,
              // and the offset grows by their height.
              const bool below = at >= before - offset_;
              entries_.insert(entries_.begin() + first, std::make_move_iterator(added.begin()),
                              std::make_move_iterator(added.end()));
              rebuildTree();
              if (below) offset_ += total() - before;
              scheduleLayout();
            });
    connect(model_, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) {
              // The entries still hold the removed rows' keys here, so this has to come before the
              // erase.
              for (int i = first; i <= last; ++i)
                if (selection_ && entries_[i].key == selection_->key) selection_.reset();
              const qreal before = total();
              const bool below = kPadTop + prefix(first) >= before - offset_;
              entries_.erase(entries_.begin() + first, entries_.begin() + last + 1);
              // Cut to a fraction (a long thread let go of its older pages): the room goes back.
              if (mostlyUnused(entries_)) entries_.shrink_to_fit();
              rebuildTree();
              if (below) offset_ = std::max<qreal>(0, offset_ - (before - total()));
              scheduleLayout();
            });
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
              for (int i = topLeft.row(); i <= bottomRight.row(); ++i) {
                Entry& e = entries_[i];
                // The old height stays as the working value until the row is laid out again, so
                // the tree still matches the entries.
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

void ThreadView::imageArrived(const QUrl& url) {
  if (streaming_.doc && streaming_.doc->images().contains(url)) streaming_ = {};
  for (Entry& e : entries_)
    if (e.layout && e.layout->markdown() && e.layout->markdown()->images().contains(url))
      e.layout.reset();
  scheduleLayout();
}

// --- geometry -------------------------------------------------------------------------------

qreal ThreadView::innerWidth() const {
  return std::max<qreal>(40, viewport()->width() - 2 * kSide);
}

qreal ThreadView::extentOf(int row) const {
  const qreal h = entries_[row].height;
  // The gap belongs to the lower of two rows, and a row of no height takes none, so empty rows
  // leave no double gap.
  return h > 0 ? h + (row > 0 ? kGap : 0) : 0;
}

void ThreadView::rebuildTree() {
  const int n = int(entries_.size());
  // A Fenwick tree built in one pass: node i, counted from 1, sums the i & -i rows that end at row
  // i - 1. With four rows, node 2 holds rows 0 and 1, node 3 row 2, and node 4 all of them.
  tree_.assign(n + 1, 0);
  if (mostlyUnused(tree_)) tree_.shrink_to_fit();
  for (int i = 1; i <= n; ++i) {
    tree_[i] += extentOf(i - 1);
    const int parent = i + (i & -i);
    if (parent <= n) tree_[parent] += tree_[i];
  }
}

void ThreadView::addToTree(int row, qreal delta) {
  // Visits just the nodes that cover the row: with eight rows, a change to row 2 goes to nodes 3,
  // 4 and 8.
  for (int i = row + 1; i < int(tree_.size()); i += i & -i) tree_[i] += delta;
}

qreal ThreadView::prefix(int count) const {
  qreal sum = 0;
  // prefix(6) adds node 6 (rows 4 and 5) and node 4 (rows 0 to 3).
  for (int i = count; i > 0; i -= i & -i) sum += tree_[i];
  return sum;
}

qreal ThreadView::total() const { return kPadTop + prefix(int(entries_.size())) + kPadBottom; }

int ThreadView::rowAtContentY(qreal y) const {
  // The first row whose extent ends below y.
  const int n = int(entries_.size());
  // Goes down the tree in halving steps, taking a node while its sum fits in the rest. With three
  // extents of 50 and a rest of 120, step 2 takes 100; step 1 would need 50 of the remaining 20,
  // so the answer is row 2. Past the end it gives the last row, and -1 for an empty list.
  int pos = 0;
  qreal rest = y - kPadTop;
  int step = 1;
  while (step * 2 <= n) step *= 2;
  for (; step > 0; step /= 2)
    if (pos + step <= n && tree_[pos + step] <= rest) {
      pos += step;
      rest -= tree_[pos];
    }
  return std::min(pos, n - 1);
}

qreal ThreadView::rowTop(int row) const {
  return kPadTop + prefix(row) + (extentOf(row) > 0 && row > 0 ? kGap : 0);
}

qreal ThreadView::screenY(qreal contentY) const {
  // Content shorter than the view rests on its lower edge: with 200 pixels in a view of 400 and an
  // offset of 0, content position 0 is drawn at 200.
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

RowStyle ThreadView::rowStyle() const {
  const QWidget* top = window();
  // The style points at members of this view and captures it, so it must not be kept beyond the
  // view's life.
  return RowStyle{.palette = AppPalette::of(this),
                  .clock = clockOf(this),
                  .windowWidth = qreal(top ? top->width() : width()),
                  .imageFor = images_,
                  .streaming = &streaming_,
                  .hostedHeight =
                      [this](const ThreadRow& row, qreal width) {
                        return const_cast<ThreadView*>(this)->hostedHeight(row, width);
                      },
                  .layout = rowLayout_};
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
  // This extent and the test below are read with the old height, before the entry and the tree
  // change.
  const qreal before = extentOf(row);
  // A row below the view that changes height must not move what is in view.
  const bool below = rowTop(row) >= total() - offset_;
  e.height = height;
  e.measured = true;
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
      if (e.layout && e.layoutWidth == width) continue;
      const qreal before = e.height;
      layRow(i, style);
      changed = changed || e.height != before;
    }
    if (!changed) break;
  }
  offset_ = atOldest ? maxExtent() : std::clamp<qreal>(offset_, 0, maxExtent());
  // In an ordinary pass a wide margin and a cap are enough; trimAtRest goes further once the view
  // has stopped.
  trimCache(range.first, range.second, 2 * kAheadRows, kCacheCap);
  syncScrollBar();
  syncTicker();
  scheduleAhead();
  scheduleRestTrim();
}

std::vector<int> ThreadView::rowsAhead() const {
  // With rows 5 to 9 in view the order is 4, 10, 3, 11 and so on.
  std::vector<int> rows;
  if (!model_ || entries_.empty()) return rows;
  const auto [first, last] = visibleRange();
  const qreal width = innerWidth();
  // Nearest first, older and newer in turn. Rows drawn by widgets are left for when they show.
  for (int d = 1; d <= kAheadRows; ++d)
    for (const int row : {first - d, last + d}) {
      if (row < 0 || row >= int(entries_.size())) continue;
      const Entry& e = entries_[size_t(row)];
      if ((e.layout && e.layoutWidth == width) || hosted(model_->rowAt(row))) continue;
      rows.push_back(row);
    }
  return rows;
}

void ThreadView::scheduleAhead() {
  if (ahead_.isActive() || !isVisible() || rowsAhead().empty()) return;
  ahead_ = clockOf(this)->singleShot(Clock::Duration(1), [this] { layAhead(); });
}

void ThreadView::layAhead() {
  if (!isVisible()) return;
  const RowStyle style = rowStyle();
  const qreal offset = offset_;
  qsizetype budget = kAheadText;
  int laid = 0;
  for (const int row : rowsAhead()) {
    // The added 1 makes rows without text count too. The first row is laid out whatever it costs,
    // as a message longer than the whole budget would otherwise never get its turn.
    const qsizetype cost = model_->rowAt(row).message.text.size() + 1;
    if (laid > 0 && cost > budget) break;
    budget -= cost;
    layRow(row, style);
    ++laid;
  }
  if (laid == 0) return;
  // Rows measured below the view kept it where it was; the extent changed.
  syncScrollBar();
  if (offset_ != offset) emit offsetChanged(offset_);
  scheduleAhead();
}

int ThreadView::cachedLayouts() const {
  return int(std::count_if(entries_.begin(), entries_.end(),
                           [](const Entry& e) { return e.layout != nullptr; }));
}

// Layouts from this row on are kept by trimCache, so going back to the newest end finds its rows
// ready.
int ThreadView::firstKeptAtNewestEnd() const {
  if (entries_.empty()) return 0;
  const int inView = rowAtContentY(std::max<qreal>(0, total() - viewportExtent()));
  return std::max(0, inView - kAheadRows);
}

// Drops at most kTrimStep layouts outside the view and its margin of `keep` rows, and tells
// whether another pass has more to drop. It can stop with more than `cap` left when the rest lie
// inside the margin or at the newest end.
bool ThreadView::trimCache(int first, int last, int keep, int cap) {
  int cached = cachedLayouts();
  // The layouts farthest from the view go, a few a pass: dropping hundreds of documents at once
  // would stall the frame that does it. Those of the newest end stay.
  int low = 0;
  int high = std::min(int(entries_.size()), firstKeptAtNewestEnd()) - 1;
  const auto nextFar = [&] {
    while (low < first - keep && !entries_[size_t(low)].layout) ++low;
    while (high > last + keep && !entries_[size_t(high)].layout) --high;
    return std::pair{low<first - keep, high> last + keep};
  };
  for (int dropped = 0; cached > cap && dropped < kTrimStep; ++dropped) {
    const auto [above, below] = nextFar();
    if (!above && !below) return false;
    // The end farther from the view goes first. With rows 50 to 60 in view, a layout at row 5 is
    // 45 away and one at row 90 only 30, so row 5 goes.
    const int row = above && (!below || first - low >= high - last) ? low : high;
    entries_[size_t(row)].layout.reset();
    --cached;
  }
  if (cached <= cap) return false;
  const auto [above, below] = nextFar();
  return above || below;
}

void ThreadView::scheduleRestTrim() {
  // Every move starts the rest again.
  if (offset_ != restOffset_) {
    restOffset_ = offset_;
    rest_.cancel();
  }
  if (rest_.isActive() || !isVisible() || entries_.empty()) return;
  const auto [first, last] = visibleRange();
  const auto laid = [](const Entry& e) { return e.layout != nullptr; };
  const int above = std::max(0, first - kAheadRows);
  const int below = std::min(int(entries_.size()), last + kAheadRows + 1);
  const int newest = std::max(below, firstKeptAtNewestEnd());
  // Looks at the two stretches trimAtRest may drop from; with no layout in either, no timer is
  // started.
  if (std::none_of(entries_.begin(), entries_.begin() + above, laid) &&
      std::none_of(entries_.begin() + below, entries_.begin() + newest, laid))
    return;
  rest_ = clockOf(this)->singleShot(kRestBeforeTrim, [this] { trimAtRest(); });
}

void ThreadView::trimAtRest() {
  if (!isVisible() || entries_.empty()) return;
  const auto [first, last] = visibleRange();
  // A cap of 0 drops what lies outside the margins, except at the newest end. Memory is handed
  // back only after the last pass.
  if (trimCache(first, last, kAheadRows, 0))
    rest_ = clockOf(this)->singleShot(Clock::Duration(1), [this] { trimAtRest(); });
  else
    returnFreedMemory();
}

void ThreadView::scheduleLayout() {
  viewport()->update();
  if (layoutQueued_) return;
  layoutQueued_ = true;
  // The next turn of the event loop is the next frame: changes made meanwhile share one pass.
  QMetaObject::invokeMethod(this, &ThreadView::layoutPass, Qt::QueuedConnection);
}

void ThreadView::layoutPass() {
  // Cleared first, so that a change made by a callback or signal below queues a new pass.
  layoutQueued_ = false;
  ensureLaidOut();
  placeHosted();
  emit offsetChanged(offset_);
  // The list is taken out before it runs: a callback that calls afterLayout adds to the next pass
  // and does not change the vector being walked.
  auto hooks = std::move(afterLayout_);
  afterLayout_.clear();
  for (auto& hook : hooks) hook();
  emit laidOut();
  viewport()->update();
}

void ThreadView::layoutNow() { layoutPass(); }

void ThreadView::afterLayout(std::function<void()> callback) {
  afterLayout_.push_back(std::move(callback));
  // Asks for a pass even when nothing changed, or the callback could wait for good.
  scheduleLayout();
}

// --- scrolling ------------------------------------------------------------------------------

void ThreadView::setOffset(qreal offset, bool clamp) {
  // Without the clamp the offset may lie outside the range until the next layout pass brings it
  // back.
  const qreal next = clamp ? std::clamp<qreal>(offset, 0, maxExtent()) : offset;
  if (next == offset_) return;
  offset_ = next;
  syncScrollBar();
  placeHosted();
  viewport()->update();
  emit offsetChanged(offset_);
}

void ThreadView::jumpTo(qreal offset) {
  // A running animation would otherwise set its own offset on its next step.
  scroll_->stop();
  setOffset(offset);
}

void ThreadView::animateTo(qreal offset) {
  // Stored before setValue(0), since a value of 0 maps to scrollFrom_ and so leaves the view where
  // it is.
  scrollFrom_ = offset_;
  scrollTo_ = std::clamp<qreal>(offset, 0, maxExtent());
  scroll_->setValue(0);
  if (scrollTo_ == scrollFrom_) {
    emit scrollEnded();
    return;
  }
  scroll_->forward();
}

bool ThreadView::isAnimating() const { return scroll_->isAnimating(); }

void ThreadView::syncScrollBar() {
  // Setting the range and value can make the bar call scrollContentsBy; the flag keeps that from
  // being taken for the user's scrolling.
  syncing_ = true;
  QScrollBar* bar = verticalScrollBar();
  const int max = int(std::ceil(maxExtent()));
  bar->setRange(0, max);
  bar->setPageStep(int(viewportExtent()));
  bar->setSingleStep(int(kWheelStep / 3));
  // The bar counts from the oldest end and offset_ from the newest: with an extent of 600, an
  // offset of 150 is value 450.
  bar->setValue(int(std::lround(maxExtent() - offset_)));
  syncing_ = false;
}

// Wheel and bar both come here. A growing offset means towards older rows, which userScrolled
// reports as true; at a limit nothing moves and it reports false. The layout pass is needed
// because rows scrolled into view may not be laid out yet.
void ThreadView::userScroll(qreal newOffset) {
  scroll_->stop();
  const qreal before = offset_;
  setOffset(newOffset);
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
  // Pixel deltas are used as they are. Otherwise a notch is 120 units of angle, so 240 gives 120
  // pixels.
  const qreal delta = !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 120.0 * kWheelStep;
  if (delta == 0) return;
  userScroll(offset_ + delta);
  event->accept();
}
