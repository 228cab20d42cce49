#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>

#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "features/conversations/presentation/providers/conversations_providers.h"

class ConversationListModel;
class ConversationListView;
class QScrollArea;
class QVBoxLayout;
class ScreenHeader;

// Every conversation of the signed-in user, newest first ("/chats"). A tap opens the thread; a
// long press opens its actions (rename, delete). F5 and the refresh button reload the list.
class ConversationsScreen final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 680;

  explicit ConversationsScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // When a row enters: 350 ms, 60 ms more for each row above it, the same from the 13th on.
  static Clock::Duration rowEntrance(int index);

  // "loading", "error", "empty" or "list".
  QString shownState() const { return shown_; }
  QStringList rowIds() const;
  // The painted list of rows, or null when the list is not shown.
  ConversationListView* list() const { return list_; }
  QWidget* body() const { return body_; }
  QCoro::Task<> refresh();

 private:
  void render(const AsyncValue<ConversationList>& state);
  void setBody(QWidget* body, const QString& state);
  void showRows(const ConversationList& list);
  void open(const QString& conversationId);

  ProviderContainer& container_;
  QScrollArea* scroll_;
  ScreenHeader* header_;
  QVBoxLayout* bodyLayout_;
  QWidget* body_ = nullptr;
  ConversationListModel* model_;
  ConversationListView* list_ = nullptr;
  QString shown_;
  Subscription subscription_;
};
