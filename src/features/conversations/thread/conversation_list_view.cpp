/*
 * Shows conversations as a list of painted tiles without a child widget per row. The model drops
 * duplicates and reports either a reset or changed rows, and both make the view lay out again.
 * Layout caches tiles by conversation id and records each row's top, which painting and hit
 * testing then search. Entrance animations are also kept by id, so a row that moves doesn't slide
 * in again. Presses, long presses and context menus end in signals that ask to open a conversation
 * or show its actions.
 */
#include "features/conversations/thread/conversation_list_view.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "core/design/design_context.h"
#include "core/design/glass_panel.h"
#include "core/design/motion.h"

namespace {
constexpr qreal kHoverInk = 0.04;
constexpr qreal kPressInk = 0.08;
}  // namespace

// Keeps the first of each id: A, B, A becomes A at row 0 and B at row 1. When ids and order match
// the current list, only rows that differ are announced; any other change resets the model.
void ConversationListModel::setConversations(const QList<Conversation>& list) {
  QList<Conversation> next;
  QHash<QString, int> rows;
  next.reserve(list.size());
  for (const Conversation& c : list) {
    if (rows.contains(c.id)) continue;
    rows.insert(c.id, int(next.size()));
    next.append(c);
  }
  bool sameOrder = next.size() == conversations_.size();
  for (qsizetype i = 0; sameOrder && i < next.size(); ++i)
    sameOrder = next[i].id == conversations_[i].id;
  // rows_ needs replacing only here, since an unchanged order leaves its row numbers valid.
  if (!sameOrder) {
    beginResetModel();
    conversations_ = std::move(next);
    rows_ = std::move(rows);
    endResetModel();
    return;
  }
  for (qsizetype i = 0; i < next.size(); ++i) {
    if (next[i] == conversations_[i]) continue;
    conversations_[i] = next[i];
    emit dataChanged(index(int(i)), index(int(i)));
  }
}

// The list is flat, so a valid parent has no children.
int ConversationListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(conversations_.size());
}

QVariant ConversationListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= conversations_.size()) return {};
  const Conversation& c = conversations_.at(index.row());
  if (role == Qt::DisplayRole) return c.displayTitle();
  if (role == idRole) return c.id;
  return {};
}

ConversationListView::ConversationListView(ConversationListModel* model, Entrance entrance,
                                           QWidget* parent)
    : QWidget(parent), model_(model), entranceFor_(std::move(entrance)) {
  setObjectName(QStringLiteral("conversation-rows"));
  setAttribute(Qt::WA_TranslucentBackground);
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Press, hover and the long-press timer refer to row numbers, which may mean another
  // conversation after a change, so they are dropped before the new layout.
  const auto changed = [this] {
    pressed_.reset();
    hovered_.reset();
    longPress_.cancel();
    relayout();
  };
  connect(model_, &QAbstractItemModel::modelReset, this, changed);
  connect(model_, &QAbstractItemModel::dataChanged, this, changed);
  relayout();
}

// The returned reference points into laid_, and a later call may insert there and move it, so use
// it before asking for another tile.
const ConversationTile& ConversationListView::tileAt(int row) {
  const Conversation& c = model_->at(row);
  auto found = laid_.find(c.id);
  // A tile is laid out again only when what it shows may have changed.
  if (found == laid_.end() || !(found->conversation == c))
    found = laid_.insert(c.id, {c, ConversationTile::layout(c, width(), *clockOf(this))});
  return found->tile;
}

// Rebuilds the row tops, then discards tiles and animations of conversations no longer listed. A
// new width empties the cache first, because tiles are laid out for one width.
void ConversationListView::relayout() {
  if (width() != laidWidth_) {
    laid_.clear();
    laidWidth_ = width();
  }
  QHash<QString, Laid> kept;
  // One entry more than there are rows: the last holds the end of the final tile. Two tiles of
  // height 60 with a gap of 10 give 0, 70 and 130. An empty list still has a single 0.
  tops_.assign(size_t(model_->rowCount()) + 1, 0);
  int y = 0;
  for (int row = 0; row < model_->rowCount(); ++row) {
    if (row > 0) y += kGap;
    tops_[size_t(row)] = y;
    y += tileAt(row).height;
    kept.insert(model_->at(row).id, laid_.value(model_->at(row).id));
  }
  tops_.back() = y;
  laid_ = std::move(kept);
  for (auto it = entrances_.begin(); it != entrances_.end();) {
    if (laid_.contains(it.key())) {
      ++it;
    } else {
      it.value()->deleteLater();
      it = entrances_.erase(it);
    }
  }
  // A hidden list waits for showEvent, so its entrances aren't spent unseen.
  if (isVisible()) startEntrances();
  // This can trigger resizeEvent, which lays out again only for a changed width and so doesn't
  // loop.
  setFixedHeight(totalHeight());
  updateGeometry();
  update();
}

// A pixel of room under the last tile keeps its outline whole wherever the list ends.
int ConversationListView::totalHeight() const { return tops_.empty() ? 0 : tops_.back() + 2; }

void ConversationListView::startEntrances() {
  const bool still = animationsDisabled(this);
  for (int row = 0; row < model_->rowCount(); ++row) {
    const QString& id = model_->at(row).id;
    // An id that already has an animation, finished or not, is left alone, which makes repeated
    // calls harmless.
    if (entrances_.contains(id)) continue;
    auto* run = new ClockAnimation(this, entranceFor_(row));
    entrances_.insert(id, run);
    if (still) {
      run->setValue(1.0);
      continue;
    }
    // The id is copied and its place looked up on every tick, so the right area is repainted even
    // after the row has moved.
    connect(run, &ClockAnimation::valueChanged, this, [this, id] { update(rowRect(id)); });
    run->setValue(0.0);
    run->forward();
  }
}

void ConversationListView::showEvent(QShowEvent*) { startEntrances(); }

void ConversationListView::resizeEvent(QResizeEvent*) {
  if (width() != laidWidth_) relayout();
}

// The given width is ignored; the answer is the height of the latest layout.
int ConversationListView::heightForWidth(int) const { return totalHeight(); }

QSize ConversationListView::sizeHint() const { return {320, totalHeight()}; }

QStringList ConversationListView::rowIds() const {
  QStringList ids;
  for (int row = 0; row < model_->rowCount(); ++row) ids << model_->at(row).id;
  return ids;
}

QRect ConversationListView::rowRect(const QString& id) const {
  const int row = model_->rowOf(id);
  if (row < 0 || size_t(row) + 1 >= tops_.size()) return {};
  const int top = tops_[size_t(row)];
  const int bottom = laid_.contains(id) ? top + laid_[id].tile.height : top;
  // The slide starts below the row's place.
  return {0, top, width(), bottom - top + int(kSlide)};
}

const ConversationTile* ConversationListView::tile(const QString& id) const {
  const auto found = laid_.find(id);
  return found == laid_.end() ? nullptr : &found->tile;
}

// Eased progress from 0 to 1, used for both opacity and slide. A row without an animation counts
// as fully shown.
qreal ConversationListView::entrance(const QString& id) const {
  const ClockAnimation* run = entrances_.value(id);
  return run ? Ease::outCubic(run->value()) : 1.0;
}

// Returns -1 outside the list and in gaps. With tops 0 and 70 and tiles 60 high, y 65 finds row 0
// but lies past its bottom at 60, so no row is hit.
int ConversationListView::rowAt(const QPoint& pos) const {
  if (tops_.size() < 2 || pos.y() < 0 || pos.y() >= totalHeight()) return -1;
  // The last row whose top is at or above the point, unless the point is in the gap below it.
  const auto after = std::upper_bound(tops_.begin(), tops_.end() - 1, pos.y());
  const int row = int(after - tops_.begin()) - 1;
  if (row < 0) return -1;
  const int bottom = tops_[size_t(row)] + laid_.value(model_->at(row).id).tile.height;
  return pos.y() < bottom ? row : -1;
}

void ConversationListView::paintEvent(QPaintEvent* event) {
  const AppPalette palette = AppPalette::of(this);
  QPainter p(this);
  const QRect exposed = event->rect();
  lastPainted_ = 0;
  // Rows still sliding are drawn up to their slide's distance below their place.
  const auto first = std::upper_bound(tops_.begin(), tops_.end() - 1,
                                      exposed.top() - int(kSlide) - ConversationListView::kGap);
  for (int row = std::max(0, int(first - tops_.begin()) - 1); row < model_->rowCount(); ++row) {
    const int top = tops_[size_t(row)];
    // Tops only grow, so no later row can reach the exposed area.
    if (top > exposed.bottom()) break;
    const ConversationTile& tile = tileAt(row);
    const qreal shown = entrance(model_->at(row).id);
    if (shown <= 0) continue;
    ++lastPainted_;
    p.save();
    p.setOpacity(shown);
    // At a progress of 0.25 the tile is drawn three quarters of kSlide below its place.
    p.translate(0, top + kSlide * (1.0 - shown));
    const qreal ink = pressed_ == row ? kPressInk : hovered_ == row ? kHoverInk : 0;
    tile.paint(p, palette, ink);
    p.restore();
  }
}

void ConversationListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const int row = rowAt(event->position().toPoint());
  if (row < 0) return;
  pressed_ = row;
  longPressed_ = false;
  // When the timer fires, longPressed_ makes the coming release do nothing, so one press can't
  // both request actions and open the conversation.
  longPress_ = clockOf(this)->singleShot(GlassPanel::kLongPress, [this, row] {
    longPressed_ = true;
    pressed_.reset();
    update();
    if (row < model_->rowCount()) emit actionsRequested(model_->at(row));
  });
  update();
}

void ConversationListView::mouseReleaseEvent(QMouseEvent* event) {
  longPress_.cancel();
  // The press is taken and cleared before any signal goes out, so it ends even when the release
  // opens nothing.
  const std::optional<int> pressed = std::exchange(pressed_, std::nullopt);
  update();
  if (longPressed_ || !pressed || event->button() != Qt::LeftButton) return;
  // Releasing over another row or a gap abandons the click.
  if (rowAt(event->position().toPoint()) != *pressed) return;
  emit opened(model_->at(*pressed).id);
}

void ConversationListView::contextMenuEvent(QContextMenuEvent* event) {
  const int row = rowAt(event->pos());
  if (row >= 0) emit actionsRequested(model_->at(row));
}

void ConversationListView::mouseMoveEvent(QMouseEvent* event) {
  const int row = rowAt(event->position().toPoint());
  const std::optional<int> hovered = row >= 0 ? std::optional<int>(row) : std::nullopt;
  // Moves within the same row stop here and cause no repaint.
  if (hovered == hovered_) return;
  hovered_ = hovered;
  setCursor(hovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void ConversationListView::leaveEvent(QEvent*) {
  hovered_.reset();
  update();
}
