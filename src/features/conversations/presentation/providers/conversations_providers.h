#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <memory>
#include <optional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "features/conversations/data/conversations_api.h"
#include "features/conversations/domain/conversation.h"
#include "features/events/presentation/event_targets.h"

using ConversationList = QList<Conversation>;

// The signed-in user's conversations, loaded on first use and anew for another user. A reload
// never passes through loading, and a failed reload over a list keeps the list without an error.
class ConversationsNotifier final : public AsyncNotifier<ConversationList> {
  Q_OBJECT
 public:
  explicit ConversationsNotifier(Ref& ref);

  // Reloads; never fails.
  QCoro::Task<> refresh();
  // Both change only a list that is held; while loading or failed they do nothing.
  void upsert(const Conversation& conversation);
  void remove(const QString& conversationId);
  // Not optimistic: the list changes once the service has accepted. Failures reach the caller.
  QCoro::Task<> rename(QString conversationId, QString title);
  QCoro::Task<> deleteConversation(QString conversationId);

  // What live events and the stream's resync reach.
  ConversationListEventTarget* eventTarget() { return &events_; }

 private:
  class Events final : public ConversationListEventTarget {
   public:
    explicit Events(ConversationsNotifier& list) : list_(list) {}
    void upsert(const Json& conversation) override;
    void remove(const QString& conversationId) override { list_.remove(conversationId); }
    void refresh() override { detach(list_.refresh(), "conversations refresh"); }

   private:
    ConversationsNotifier& list_;
  };

  Ref& ref_;
  Events events_{*this};
  quint64 reloads_ = 0;
};

extern const NotifierProvider<ConversationsNotifier> conversationsProvider;

// The list with the conversation put in: any with its id replaced, then newest first.
ConversationList upsertConversation(const ConversationList& list, const Conversation& c);

// Lets live events reach the list while it exists.
void registerConversationEvents(EventTargets& targets);
