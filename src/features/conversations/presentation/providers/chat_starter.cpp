/*
 * Sends the text under a fresh client id, puts the returned conversation into the shared list and
 * answers its id.
 */
#include "features/conversations/presentation/providers/chat_starter.h"

#include <QUuid>

#include "features/conversations/data/conversations_api.h"
#include "features/conversations/presentation/providers/conversations_providers.h"

QCoro::Task<QString> ChatStarter::start(QString text) {
  auto api = ref_.read(conversationsApiProvider);
  auto conversations = ref_.read(conversationsProvider);
  const QString clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const auto [conversation, message] = co_await api->chat(text, clientId);
  // Reached only after the service has answered, so a failed chat leaves the list as it was.
  conversations->upsert(conversation);
  QString started = conversation.id;
  co_return started;
}

const Provider<ChatStarter> chatStarterProvider([](Ref& ref) {
  return std::make_shared<ChatStarter>(ref);
});
