#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/utils/clock.h"
#include "features/conversations/thread/conversation_tile.h"
#include "records/conversation.h"

class ClockAnimation;

// The conversations of the list screen, keyed by id: a new list that keeps the order announces
// only the rows whose conversation changed.
class ConversationListModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { idRole = Qt::UserRole + 1 };

  using QAbstractListModel::QAbstractListModel;

  // Later copies of an id already listed are left out.
  void setConversations(const QList<Conversation>& conversations);
  const Conversation& at(int row) const { return conversations_.at(row); }
  int rowOf(const QString& id) const { return rows_.value(id, -1); }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QList<Conversation> conversations_;
  QHash<QString, int> rows_;
};

// Paints the tiles of a ConversationListModel, one under the other, with no widget per row: only
// the rows the exposed area touches are drawn, and a tile is laid out again only when its
// conversation or the width changes. Each row fades in and rises into place once, when it first
// appears, for the time the screen gives its index. A tap opens the conversation; a long press
// (or the context menu) offers its actions.
class ConversationListView final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kGap = 10;
  static constexpr qreal kSlide = 14;

  using Entrance = std::function<Clock::Duration(int index)>;

  ConversationListView(ConversationListModel* model, Entrance entrance, QWidget* parent = nullptr);

  QStringList rowIds() const;
  // The row's place in the view, or an empty rectangle.
  QRect rowRect(const QString& id) const;
  // The row's tile as it is drawn now, or null.
  const ConversationTile* tile(const QString& id) const;
  // How far the row's entrance has come (0 to 1, eased); 1 for a row that never animates.
  qreal entrance(const QString& id) const;
  // The rows drawn by the last paint, for checking that only what is in view is drawn.
  int lastPaintedRows() const { return lastPainted_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 signals:
  void opened(const QString& id);
  // A long press or the context menu asks for the conversation's actions.
  void actionsRequested(const Conversation& conversation);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct Laid {
    Conversation conversation;
    ConversationTile tile;
  };

  void relayout();
  const ConversationTile& tileAt(int row);
  void startEntrances();
  int rowAt(const QPoint& pos) const;
  int totalHeight() const;

  ConversationListModel* model_;
  Entrance entranceFor_;
  QHash<QString, Laid> laid_;
  std::vector<int> tops_;  // each row's top, and the total height after the last
  QHash<QString, ClockAnimation*> entrances_;
  std::optional<int> pressed_;
  std::optional<int> hovered_;
  TimerHandle longPress_;
  bool longPressed_ = false;
  int laidWidth_ = -1;
  int lastPainted_ = 0;
};
