#pragma once

#include <QAbstractListModel>
#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>

#include "core/di/provider_container.h"
#include "features/whatsapp_link/domain/whatsapp_link.h"

class WaChatRow;

// One chat of the picker's list as it is drawn.
struct WaChatListRow {
  WaChat chat;
  bool picked = false;
  bool tappable = true;
  qint64 newCount = 0;

  bool operator==(const WaChatListRow&) const = default;
};

struct ChatPickerState;

// The rows of the picker's chats: each ticked when picked, dimmed when its list is at its cap,
// with the new messages the new chats (when loaded) count for it.
QList<WaChatListRow> waChatListRows(const ChatPickerState& state, const QList<WaChat>* newChats);

// What closes the list: nothing, the next page's loader, its retry, or the syncing note.
enum class WaListFooter { none, more, moreFailed, syncing };

// The picker's rows and the footer after them.
class WaChatListModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  enum Role { keyRole = Qt::UserRole + 1 };

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void set(QList<WaChatListRow> rows, WaListFooter footer);
  const QList<WaChatListRow>& rows() const { return rows_; }
  WaListFooter footer() const { return footer_; }

 private:
  QList<WaChatListRow> rows_;
  WaListFooter footer_ = WaListFooter::none;
};

// The list of chats over its model: only the rows in view have widgets, made as they scroll in
// and dropped as they leave; a row that stays keeps its widget, so its tint animates.
class WaChatListView final : public QAbstractScrollArea {
  Q_OBJECT
 public:
  static constexpr int kSpacing = 8;
  static constexpr int kFooterHeight = 56;

  WaChatListView(ProviderContainer& container, WaChatListModel* model, QWidget* parent = nullptr);

  // The row widget of a chat while it is in view.
  WaChatRow* rowFor(const QString& chatKey) const;
  int builtRows() const { return int(shown_.size()); }
  void scrollToBottom();

 signals:
  void chatTapped(const WaChat& chat);
  // The next page's loader came into view.
  void moreNeeded();
  void retryMoreTapped();

 protected:
  void resizeEvent(QResizeEvent*) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void relayout();
  int contentHeight() const;

  ProviderContainer& container_;
  WaChatListModel* model_;
  QHash<QString, WaChatRow*> shown_;
  QPointer<QWidget> footer_;
  WaListFooter footerKind_ = WaListFooter::none;
  bool moreAsked_ = false;
};
