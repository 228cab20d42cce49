#include "features/conversations/data/conversations_api.h"

#include "core/network/network_providers.h"
#include "core/network/url_encoding.h"
#include "core/utils/json.h"

QString ConversationsApi::pathOf(const QString& id) {
  return QStringLiteral("/v1/conversations/") + encodePathComponent(id);
}

QCoro::Task<QList<Conversation>> ConversationsApi::list() {
  const Json reply = co_await client_->getJson(QStringLiteral("/v1/conversations"));
  QList<Conversation> items;
  for (const Json& item : itemsOf(reply)) items.append(Conversation::fromJson(item));
  co_return items;
}

QCoro::Task<Conversation> ConversationsApi::rename(QString id, QString title) {
  Json body = Json::object();
  body["title"] = toStd(title);
  const Json reply = co_await client_->patchJson(pathOf(id), body);
  Conversation renamed = Conversation::fromJson(asJson(reply));
  co_return renamed;
}

QCoro::Task<> ConversationsApi::deleteConversation(QString id) {
  co_await client_->deleteRequest(pathOf(id));
}

const Provider<ConversationsApi> conversationsApiProvider([](Ref& ref) {
  return std::make_shared<ConversationsApi>(ref.watch(apiClientProvider));
});
