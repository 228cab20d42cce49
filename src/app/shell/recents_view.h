#pragma once

#include <QAbstractListModel>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/utils/clock.h"
#include "records/conversation.h"

// The drawer's recent conversations as a list model.
class RecentsModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { idRole = Qt::UserRole + 1, statusRole };

  using QAbstractListModel::QAbstractListModel;

  void setConversations(QList<Conversation> conversations);
  const Conversation& at(int row) const { return conversations_.at(row); }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QList<Conversation> conversations_;
};

// Whether a conversation matches the drawer's search: its title (or "New chat") or its last
// message contains the trimmed, lower-cased query; a blank query matches everything.
bool matchesSearch(const Conversation& conversation, const QString& query);
// Whether the path shows that conversation (its thread or a page under it).
bool isConversationPath(const QString& path, const QString& conversationId);

// Paints the rows of a RecentsModel that are in view, one fixed height each, with no widget per
// row. A tap opens a conversation; a long press (or the context menu) offers its actions.
class RecentsView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 40;
  static constexpr Clock::Duration kLongPress{500};

  RecentsView(RecentsModel* model, QWidget* parent = nullptr);

  void setPath(const QString& path);
  void setOnOpen(std::function<void(const QString& id)> onOpen) { onOpen_ = std::move(onOpen); }
  void setOnLongPress(std::function<void(const Conversation&)> f) { onLongPress_ = std::move(f); }

  RecentsModel* model() const { return model_; }
  // The selected row, if any.
  std::optional<int> selectedRow() const;
  QRect rowRect(int row) const;
  // The rows painted by the last paint, for checking that only what is in view is drawn.
  int lastPaintedRows() const { return lastPainted_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void leaveEvent(QEvent*) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  int rowAt(const QPoint& pos) const;
  void syncHeight();

  RecentsModel* model_;
  QString path_;
  std::function<void(const QString&)> onOpen_;
  std::function<void(const Conversation&)> onLongPress_;
  std::optional<int> pressedRow_;
  std::optional<int> hoveredRow_;
  TimerHandle longPress_;
  bool longPressed_ = false;
  int lastPainted_ = 0;
};
