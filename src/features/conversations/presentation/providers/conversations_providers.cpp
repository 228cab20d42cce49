#include "features/conversations/presentation/providers/conversations_providers.h"

#include <algorithm>

#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/utils/json.h"
#include "features/auth/presentation/providers/auth_providers.h"

ConversationList upsertConversation(const ConversationList& list, const Conversation& c) {
  ConversationList next;
  next.reserve(list.size() + 1);
  for (const Conversation& held : list)
    if (held.id != c.id) next.append(held);
  next.append(c);
  std::stable_sort(next.begin(), next.end(), [](const Conversation& a, const Conversation& b) {
    return a.updatedAt > b.updatedAt;
  });
  return next;
}

ConversationsNotifier::ConversationsNotifier(Ref& ref) : ref_(ref) {
  const std::optional<QString> uid = ref.watchState(currentUidProvider);
  auto api = ref.watch(conversationsApiProvider);
  if (!uid) {
    setData({});
    return;
  }
  detach(load([api] { return api->list(); }), "conversations load");
}

void ConversationsNotifier::Events::upsert(const Json& conversation) {
  list_.upsert(Conversation::fromJson(asJson(conversation)));
}

QCoro::Task<> ConversationsNotifier::refresh() {
  const auto alive = lifetime();
  const quint64 reload = ++reloads_;
  auto api = ref_.read(conversationsApiProvider);
  auto [list, failure] = co_await settle(api->list());
  // An older reload that answers after a newer one has nothing to say.
  if (!alive || reload != reloads_) co_return;
  if (list) {
    setData(std::move(*list));
    co_return;
  }
  if (!state().hasValue()) setState(AsyncValue<ConversationList>::error(failure));
}

void ConversationsNotifier::upsert(const Conversation& conversation) {
  if (const ConversationList* held = state().valueOrNull())
    setData(upsertConversation(*held, conversation));
}

void ConversationsNotifier::remove(const QString& conversationId) {
  const ConversationList* held = state().valueOrNull();
  if (!held) return;
  ConversationList next = *held;
  next.removeIf([&](const Conversation& c) { return c.id == conversationId; });
  setData(std::move(next));
}

QCoro::Task<> ConversationsNotifier::rename(QString conversationId, QString title) {
  const auto alive = lifetime();
  auto api = ref_.read(conversationsApiProvider);
  const Conversation renamed = co_await api->rename(conversationId, title);
  if (alive) upsert(renamed);
}

QCoro::Task<> ConversationsNotifier::deleteConversation(QString conversationId) {
  const auto alive = lifetime();
  auto api = ref_.read(conversationsApiProvider);
  co_await api->deleteConversation(conversationId);
  if (alive) remove(conversationId);
}

void registerConversationEvents(EventTargets& targets) {
  targets.conversationList = [](ProviderContainer& container) -> ConversationListEventTarget* {
    auto* list = container.existing(conversationsProvider);
    return list ? list->eventTarget() : nullptr;
  };
  targets.conversationIdOf = [](const Json& conversation) {
    return Conversation::fromJson(asJson(conversation)).id;
  };
}

const NotifierProvider<ConversationsNotifier> conversationsProvider([](Ref& ref) {
  return std::make_shared<ConversationsNotifier>(ref);
});
