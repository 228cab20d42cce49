/*
 * Keeps the signed-in user's conversation list and the small values that screens share. The list
 * notifier loads when it is built, and it is built anew when the user changes. Renames and
 * deletions go to the service first, then reach the held list through the same upsert and remove
 * that live events use.
 */
#include "features/conversations/presentation/providers/conversations_providers.h"

#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/conversations/domain/thread_reducer.h"
#include "features/conversations/presentation/providers/thread_provider.h"

const NotifierProvider<ConversationsNotifier> conversationsProvider([](Ref& ref) {
  return std::make_shared<ConversationsNotifier>(ref);
});

const NotifierProvider<SharedTextNotifier> openConversationIdProvider([](Ref&) {
  return std::make_shared<SharedTextNotifier>();
});

const NotifierProvider<SharedTextNotifier> composerPrefillProvider([](Ref&) {
  return std::make_shared<SharedTextNotifier>();
});

const Provider<ThreadSeeds> threadSeedsProvider([](Ref& ref) {
  // The value is not used; watching it is what discards the seeds when the user changes, so none
  // pass to the next one.
  ref.watchState(currentUidProvider);
  return std::make_shared<ThreadSeeds>();
});

ConversationsNotifier::ConversationsNotifier(Ref& ref) : ref_(ref) {
  const std::optional<QString> uid = ref.watchState(currentUidProvider);
  auto api = ref.watch(conversationsApiProvider);
  // Signed out counts as loaded with an empty list, so no request is made and screens do not wait.
  if (!uid) {
    setData({});
    return;
  }
  // The callback keeps its own copy of the API handle, because the load goes on after the
  // constructor returns.
  detach(load([api] { return api->list(); }), "conversations load");
}

QCoro::Task<> ConversationsNotifier::refresh() {
  const auto alive = lifetime();
  // Two quick reloads take numbers 1 and 2. If the first answers last, 1 no longer matches 2 and
  // its result is dropped, whether it is a list or a failure.
  const quint64 reload = ++reloads_;
  auto api = ref_.read(conversationsApiProvider);
  auto [list, failure] = co_await settle(api->list());
  // An older reload that answers after a newer one has nothing to say.
  if (!alive || reload != reloads_) co_return;
  if (list) {
    setData(std::move(*list));
    co_return;
  }
  // The failure is shown only when no list is held, since replacing a list with an error would
  // empty the screen.
  if (!state().hasValue()) setState(AsyncValue<ConversationList>::error(failure));
}

void ConversationsNotifier::upsert(const Conversation& conversation) {
  if (const ConversationList* held = state().valueOrNull())
    setData(ThreadReducer::upsertConversation(*held, conversation));
}

void ConversationsNotifier::remove(const QString& conversationId) {
  if (const ConversationList* held = state().valueOrNull())
    setData(ThreadReducer::removeConversation(*held, conversationId));
}

QCoro::Task<> ConversationsNotifier::rename(QString conversationId, QString title) {
  const auto alive = lifetime();
  auto api = ref_.read(conversationsApiProvider);
  const Conversation renamed = co_await api->rename(conversationId, title);
  // A failed rename throws at the await above and skips this. If the notifier is gone, the rename
  // still stands at the service and only the list update is left out.
  if (alive) upsert(renamed);
}

QCoro::Task<> ConversationsNotifier::deleteConversation(QString conversationId) {
  const auto alive = lifetime();
  auto api = ref_.read(conversationsApiProvider);
  co_await api->deleteConversation(conversationId);
  if (alive) remove(conversationId);
}
