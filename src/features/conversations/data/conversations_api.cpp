/*
 * Each call builds a path and, where needed, a JSON body, awaits the client, then parses the reply
 * into records, so a caller gets either finished values or the exception thrown on the way.
 * Nothing here catches one. The calls share no state but the client pointer, and can overlap in
 * any order. Single records are strict about the reply's shape, while `stop` reads an odd reply as
 * a plain no.
 */
#include "features/conversations/data/conversations_api.h"

#include "core/network/network_providers.h"
#include "core/network/url_encoding.h"
#include "core/utils/json.h"

namespace {

// A message post: the text, the client id, then what else there is.
Json messageBody(const QString& text, const QString& clientId, const std::optional<Json>& at,
                 const QStringList& mediaIds) {
  // An absent position or an empty media list leaves its key out altogether; neither is sent as
  // null or `[]`.
  Json body = Json::object();
  body["text"] = toStd(text);
  body["clientId"] = toStd(clientId);
  if (at) body["at"] = *at;
  if (!mediaIds.isEmpty()) {
    Json ids = Json::array();
    for (const QString& id : mediaIds) ids.push_back(toStd(id));
    body["mediaIds"] = std::move(ids);
  }
  return body;
}

// The named member of a reply that must be an object, itself an object.
const Json& memberObject(const Json& reply, const char* key) {
  // The result can refer into `reply`, so the caller must keep that value alive while using it. A
  // missing key is read as the static null, which makes it fail just as a member of the wrong type
  // does.
  const Json& object = asJson(reply);
  const auto it = object.find(key);
  static const Json missing;
  return asJson(it == object.end() ? missing : *it);
}

}  // namespace

const Provider<ConversationsApi> conversationsApiProvider([](Ref& ref) {
  return std::make_shared<ConversationsApi>(ref.watch(apiClientProvider));
});

QString ConversationsApi::pathOf(const QString& id) {
  return QStringLiteral("/v1/conversations/") + encodePathComponent(id);
}

QCoro::Task<QList<Conversation>> ConversationsApi::list() {
  // The coroutine keeps its own hold on the client, so the request can finish even if this object
  // is destroyed while it is suspended. For the same reason no member is touched after the await,
  // and parameters are taken by value.
  auto client = client_;
  Json reply = co_await client->getJson(QStringLiteral("/v1/conversations"));
  QList<Conversation> items;
  for (const Json& item : itemsOf(std::move(reply))) items.append(Conversation::fromJson(item));
  co_return items;
}

QCoro::Task<Conversation> ConversationsApi::get(QString id) {
  auto client = client_;
  const Json reply = co_await client->getJson(pathOf(id));
  co_return Conversation::fromJson(asJson(reply));
}

QCoro::Task<std::vector<Message>> ConversationsApi::messages(QString id,
                                                             std::optional<QDateTime> before) {
  auto client = client_;
  Query query{{QStringLiteral("limit"), QString::number(kPageSize)}};
  if (before) query.insert(QStringLiteral("before"), iso(*before));
  Json reply = co_await client->getJson(pathOf(id) + QStringLiteral("/messages"), query);
  // A page holds at most what was asked for: a reply of more is cut, not read whole.
  std::vector<Message> page;
  for (const Json& item : itemsOf(std::move(reply))) {
    // With 60 items in the reply, the first 50 are parsed and the loop ends, so a malformed 51st
    // cannot fail the page.
    if (page.size() == size_t(kPageSize)) break;
    page.push_back(Message::fromJson(item));
  }
  co_return page;
}

QCoro::Task<Conversation> ConversationsApi::rename(QString id, QString title) {
  auto client = client_;
  Json body = Json::object();
  body["title"] = toStd(title);
  const Json reply = co_await client->patchJson(pathOf(id), body);
  co_return Conversation::fromJson(asJson(reply));
}

QCoro::Task<> ConversationsApi::deleteConversation(QString id) {
  auto client = client_;
  co_await client->deleteRequest(pathOf(id));
}

QCoro::Task<std::pair<Conversation, Message>> ConversationsApi::chat(
    QString text, QString clientId, std::optional<Json> at, QStringList mediaIds,
    std::optional<QString> pillId) {
  auto client = client_;
  Json body = messageBody(text, clientId, at, mediaIds);
  if (pillId) body["pillId"] = toStd(*pillId);
  const Json reply =
      co_await client->postJson(QStringLiteral("/v1/chat"), body, std::nullopt, true);
  // Both members are required: if either is missing the whole call fails, even though the service
  // has already answered the post.
  co_return std::pair{Conversation::fromJson(memberObject(reply, "conversation")),
                      Message::fromJson(memberObject(reply, "message"))};
}

QCoro::Task<Message> ConversationsApi::send(QString conversationId, QString text, QString clientId,
                                            std::optional<Json> at, QStringList mediaIds) {
  auto client = client_;
  const Json reply =
      co_await client->postJson(pathOf(conversationId) + QStringLiteral("/messages"),
                                messageBody(text, clientId, at, mediaIds), std::nullopt, true);
  co_return Message::fromJson(memberObject(reply, "message"));
}

QCoro::Task<bool> ConversationsApi::stop(QString id) {
  auto client = client_;
  const Json reply = co_await client->postJson(pathOf(id) + QStringLiteral("/stop"));
  if (!reply.is_object()) co_return false;
  const auto stopped = reply.find("stopped");
  // Only a JSON `true` counts. A missing member, `1` or `"true"` gives false, and the type check
  // comes first because `get<bool>` throws on a non-boolean.
  co_return stopped != reply.end() && stopped->is_boolean() && stopped->get<bool>();
}

QCoro::Task<Message> ConversationsApi::resolveCard(QString messageId, CardChoice choice,
                                                   std::optional<QString> answer, bool save,
                                                   std::optional<QString> username) {
  auto client = client_;
  Json body = Json::object();
  body["choice"] = toStd(wireName(choice));
  // An answer goes out untrimmed, even when empty; only an absent one is left out.
  if (answer) body["answer"] = toStd(*answer);
  if (save) body["save"] = true;
  // A username of blanks counts as none, and `" ann "` is sent as `"ann"`.
  if (username && !username->trimmed().isEmpty()) body["username"] = toStd(username->trimmed());
  const Json reply = co_await client->postJson(
      QStringLiteral("/v1/cards/") + encodePathComponent(messageId), body);
  co_return Message::fromJson(memberObject(reply, "message"));
}
