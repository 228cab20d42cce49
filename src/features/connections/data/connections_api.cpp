/*
 * Sends each operation on connections as one HTTP call and turns the JSON reply into the domain's
 * types. The methods share a pattern: copy the client pointer, build the path and body, wait for
 * the reply, then read it. The copy and the by-value parameters belong to the coroutine, so a
 * request under way does not depend on this object or on the caller's variables. Replies that must
 * hold a connection or a chat throw a FormatError when they do not, while lists and activity
 * entries tolerate unreadable data.
 */
#include "features/connections/data/connections_api.h"

#include "core/network/url_encoding.h"
#include "core/utils/json.h"

namespace {

const QString kBase = QStringLiteral("/v1/connections");

// Only the id is encoded; rest is appended as it is and must bring its own slash. pathOf("c1",
// "/merge") gives "/v1/connections/c1/merge".
QString pathOf(const QString& id, const QString& rest = {}) {
  return kBase + u'/' + encodePathComponent(id) + rest;
}

// For replies that are a single connection: here an unreadable one is an error, since there is
// nothing else to return.
Connection connectionOf(const Json& reply) {
  std::optional<Connection> connection = Connection::tryParse(reply);
  if (!connection) throw FormatError(kConnectionUnreadable);
  return *connection;
}

}  // namespace

const Provider<ConnectionsApi> connectionsApiProvider([](Ref& ref) {
  return std::make_shared<ConnectionsApi>(ref.watch(apiClientProvider));
});

QCoro::Task<ConnectionsList> ConnectionsApi::list() {
  auto client = client_;
  const Json reply = co_await client->getJson(kBase);
  ConnectionsList list;
  // A reply without categories counts as having none, so the connections are still returned.
  list.categories = readStringListOrNull(reply, "categories").value_or(QStringList());
  for (const Json& item : itemsOf(reply))
    if (auto connection = Connection::tryParse(item)) list.items.append(std::move(*connection));
  co_return list;
}

QCoro::Task<ConnectionDetail> ConnectionsApi::get(QString id) {
  auto client = client_;
  const Json reply = co_await client->getJson(pathOf(id));
  std::optional<ConnectionDetail> detail = ConnectionDetail::tryParse(reply);
  if (!detail) throw FormatError(kConnectionUnreadable);
  ConnectionDetail read = std::move(*detail);
  co_return read;
}

QCoro::Task<Connection> ConnectionsApi::add(ConnectionDraft draft) {
  auto client = client_;
  Json body = draft.toJson();
  const Json reply = co_await client->postJson(kBase, std::move(body));
  Connection added = connectionOf(reply);
  co_return added;
}

QCoro::Task<Connection> ConnectionsApi::update(QString id, std::optional<ConnectionDraft> draft,
                                               Json fields) {
  auto client = client_;
  // A draft writes all its keys, blank ones too. To change one field and leave the others out of
  // the request, pass no draft: fields of {"optedOut": true} alone then make up the whole body.
  Json body = draft ? draft->toJson() : Json::object();
  for (const auto& [key, value] : fields.items()) body[key] = value;
  const Json reply = co_await client->patchJson(pathOf(id), std::move(body));
  Connection updated = connectionOf(reply);
  co_return updated;
}

QCoro::Task<> ConnectionsApi::remove(QString id) {
  auto client = client_;
  co_await client->deleteRequest(pathOf(id));
}

// The connection in the path is the one that stays; the one in the body is folded into it.
QCoro::Task<Connection> ConnectionsApi::merge(QString id, QString otherId) {
  auto client = client_;
  Json body{{"from", toStd(otherId)}};
  const Json reply =
      co_await client->postJson(pathOf(id, QStringLiteral("/merge")), std::move(body));
  Connection merged = connectionOf(reply);
  co_return merged;
}

QCoro::Task<QStringList> ConnectionsApi::addCategory(QString name) {
  auto client = client_;
  Json body{{"name", toStd(name)}};
  const Json reply =
      co_await client->postJson(kBase + QStringLiteral("/categories"), std::move(body));
  // A reply without the list gives an empty one, so an empty result does not prove that the user
  // has no categories.
  QStringList categories = readStringListOrNull(reply, "categories").value_or(QStringList());
  co_return categories;
}

// The object is passed on without being checked against a type; ConnectionDraft::fromParsed and
// mergedWith read keys of this kind.
QCoro::Task<Json> ConnectionsApi::parse(QString text) {
  auto client = client_;
  Json body{{"text", toStd(text)}};
  Json reply = co_await client->postJson(kBase + QStringLiteral("/parse"), std::move(body));
  Json object = asJson(std::move(reply));
  co_return object;
}

QCoro::Task<std::optional<ConnectionActivity>> ConnectionsApi::log(QString id, QString request,
                                                                   QString summary) {
  auto client = client_;
  // The kind is fixed to the word that ConnectionActivity::tryParse reads as a hand-off.
  Json body{{"kind", "handoff"}, {"summary", toStd(summary)}, {"request", toStd(request)}};
  const Json reply =
      co_await client->postJson(pathOf(id, QStringLiteral("/activity")), std::move(body));
  std::optional<ConnectionActivity> logged = ConnectionActivity::tryParse(reply);
  co_return logged;
}

// Works in one direction only, as the body always says true. The path goes by the activity's id
// alone, without its connection.
QCoro::Task<std::optional<ConnectionActivity>> ConnectionsApi::setDismissed(QString activityId) {
  auto client = client_;
  Json body{{"dismissed", true}};
  const QString path = kBase + QStringLiteral("/activity/") + encodePathComponent(activityId);
  const Json reply = co_await client->patchJson(path, std::move(body));
  std::optional<ConnectionActivity> dismissed = ConnectionActivity::tryParse(reply);
  co_return dismissed;
}

QCoro::Task<QString> ConnectionsApi::ask(QString id, QString text, QString clientId) {
  auto client = client_;
  // The client id is written into the body once, before sending, so each retry carries the same
  // one.
  Json body{{"text", toStd(text)}, {"clientId", toStd(clientId)}};
  Json reply = co_await client->postJson(pathOf(id, QStringLiteral("/ask")), std::move(body),
                                         std::nullopt, /*idempotent=*/true);
  const Json& object = asJson(reply);
  // A missing conversation becomes a null value here, so it ends in the same error below as a
  // conversation without an id.
  const Json conversation = object.value("conversation", Json());
  QString conversationId = readString(asJson(conversation), "id");
  if (conversationId.isEmpty()) throw FormatError(kNoChatForRequest);
  co_return conversationId;
}
