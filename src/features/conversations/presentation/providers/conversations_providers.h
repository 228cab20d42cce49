#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "features/conversations/data/conversations_api.h"
#include "records/conversation.h"
#include "records/message.h"

using ConversationList = QList<Conversation>;

// The signed-in user's conversations, loaded on first use and anew for another user. A reload
// never passes through loading, and a failed reload over a list keeps the list without an error.
// The first load keeps the service's order; every change puts the newest first.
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

 private:
  Ref& ref_;
  quint64 reloads_ = 0;
};

extern const NotifierProvider<ConversationsNotifier> conversationsProvider;

// A text or none that screens share; it publishes only when the value changes.
class SharedTextNotifier final : public Notifier<std::optional<QString>> {
 public:
  void set(std::optional<QString> value) {
    if (value != state()) setState(std::move(value));
  }
  // Clears the value only while it is still this one.
  void clearIf(const QString& value) {
    if (state() == value) setState(std::nullopt);
  }
};

// The conversation whose thread is on screen; the stream's resync reloads it.
extern const NotifierProvider<SharedTextNotifier> openConversationIdProvider;
// A text the next composer that takes a prefill puts into its field.
extern const NotifierProvider<SharedTextNotifier> composerPrefillProvider;

// What a new chat hands to its thread: the conversation it created and its first messages.
struct ThreadSeed {
  Conversation conversation;
  std::vector<Message> messages;
};

class ThreadSeeds {
 public:
  void put(const QString& conversationId, ThreadSeed seed) {
    seeds_.insert_or_assign(conversationId, std::move(seed));
  }
  // The conversation's seed, which leaves the map.
  std::optional<ThreadSeed> take(const QString& conversationId) {
    auto node = seeds_.extract(conversationId);
    if (node.empty()) return std::nullopt;
    return std::move(node.mapped());
  }

 private:
  std::map<QString, ThreadSeed> seeds_;
};

// Empty again for every signed-in user.
extern const Provider<ThreadSeeds> threadSeedsProvider;
