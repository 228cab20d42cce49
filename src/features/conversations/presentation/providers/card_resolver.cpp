/*
 * Answers one card by its message id, always with the answer choice, and hands back the message
 * the service returns. It updates no list or thread itself.
 */
#include "features/conversations/presentation/providers/card_resolver.h"

#include "features/conversations/data/conversations_api.h"

QCoro::Task<Message> CardResolver::answer(QString messageId, QString answer) {
  auto api = ref_.read(conversationsApiProvider);
  Message answered = co_await api->resolveCard(messageId, CardChoice::answer, answer);
  co_return answered;
}

const Provider<CardResolver> cardResolverProvider([](Ref& ref) {
  return std::make_shared<CardResolver>(ref);
});
