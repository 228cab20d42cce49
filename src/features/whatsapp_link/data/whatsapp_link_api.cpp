/*
 * Maps each operation on the link to one request and turns the JSON reply into domain values.
 * Every coroutine first copies the shared client into its own frame, so the client outlives the
 * wait even if this object is destroyed meanwhile; arguments are taken by value for the same
 * reason. Errors travel to the caller unchanged, except that avatar turns an error answer into no
 * picture. Callers can pass a caught error to waNotOffered to tell an absent feature from a
 * failure.
 */
#include "features/whatsapp_link/data/whatsapp_link_api.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_text.h"
#include "core/network/api_client.h"
#include "core/network/network_providers.h"
#include "core/network/url_encoding.h"
#include "core/utils/json.h"

namespace {

// The bare path serves three operations told apart by the HTTP method: GET reads the status, POST
// asks for a pairing code and DELETE unlinks. The other operations add a tail.
constexpr auto kLink = "/v1/me/whatsapp/link";

QString path(const char* tail = "") { return QString::fromLatin1(kLink) + QLatin1String(tail); }

Json keysBody(const QStringList& chatKeys) {
  Json keys = Json::array();
  for (const QString& key : chatKeys) keys.push_back(toStd(key));
  return Json{{"chatKeys", std::move(keys)}};
}

QList<WaChat> chatsOf(Json reply) {
  QList<WaChat> chats;
  for (const Json& item : itemsOf(std::move(reply))) chats << WaChat::fromJson(item);
  return chats;
}

}  // namespace

QCoro::Task<WhatsAppLink> WhatsAppLinkApi::status() {
  auto client = client_;
  const Json reply = co_await client->getJson(path());
  co_return WhatsAppLink::fromJson(reply);
}

QCoro::Task<WaPairCode> WhatsAppLinkApi::pair(QString phone) {
  auto client = client_;
  Json body{{"phone", toStd(phone)}};
  const Json reply = co_await client->postJson(path(), std::move(body));
  co_return WaPairCode::fromJson(reply);
}

QCoro::Task<> WhatsAppLinkApi::unlink() {
  auto client = client_;
  co_await client->deleteRequest(path());
}

QCoro::Task<WaChatPage> WhatsAppLinkApi::chats(WaTab tab, std::optional<QString> cursor,
                                               QString query) {
  auto client = client_;
  Query parameters{{QStringLiteral("tab"), wireName(tab)}};
  // An empty query is left out, but a cursor that is present and empty is still sent: only nullopt
  // means the first page here.
  if (!query.isEmpty()) parameters.insert(QStringLiteral("q"), query);
  if (cursor) parameters.insert(QStringLiteral("cursor"), *cursor);
  const Json reply = co_await client->getJson(path("/chats"), parameters);
  // The reply is copied into chatsOf rather than moved, because "next" and "syncing" are read from
  // it afterwards.
  WaChatPage page{.items = chatsOf(reply),
                  .next = readStringOrNull(reply, "next"),
                  .syncing = readBool(reply, "syncing")};
  co_return page;
}

QCoro::Task<QList<WaChat>> WhatsAppLinkApi::saveChats(QStringList chatKeys) {
  auto client = client_;
  Json reply = co_await client->putJson(path("/chats"), keysBody(chatKeys));
  QList<WaChat> kept = chatsOf(std::move(reply));
  co_return kept;
}

QCoro::Task<QList<WaChat>> WhatsAppLinkApi::newChats() {
  auto client = client_;
  Json reply = co_await client->getJson(path("/new"));
  QList<WaChat> chats = chatsOf(std::move(reply));
  co_return chats;
}

QCoro::Task<QString> WhatsAppLinkApi::addNew(QStringList chatKeys) {
  auto client = client_;
  const Json reply = co_await client->postJson(path("/new"), keysBody(chatKeys));
  co_return readString(reply, "conversationId");
}

QCoro::Task<> WhatsAppLinkApi::dismissNew() {
  auto client = client_;
  co_await client->postJson(path("/new/dismiss"));
}

QCoro::Task<QString> WhatsAppLinkApi::catchUp() {
  auto client = client_;
  const Json reply = co_await client->postJson(path("/catchup"));
  co_return readString(reply, "conversationId");
}

QCoro::Task<std::optional<QByteArray>> WhatsAppLinkApi::avatar(QString chatKey) {
  auto client = client_;
  // The key is encoded because a character such as a slash or a question mark in it would
  // otherwise change which path is requested.
  const QString where = path("/chats/") + encodePathComponent(chatKey) + QStringLiteral("/avatar");
  std::optional<QByteArray> bytes;
  // Only ApiException means "no picture". Any other exception leaves the coroutine, so a caller
  // must still be ready for a failure.
  try {
    bytes = co_await client->getBytes(where);
  } catch (const ApiException&) {
    bytes.reset();
  }
  co_return bytes;
}

bool waNotOffered(const std::exception_ptr& error) {
  return readError(
      error,
      [](const std::exception& e) {
        // The cast gives null for other kinds of error, so those answer false, as does an
        // ApiException with another status such as 500.
        const auto* api = dynamic_cast<const ApiException*>(&e);
        return api && api->status() == 404;
      },
      false);
}

const Provider<WhatsAppLinkApi> whatsAppLinkApiProvider([](Ref& ref) {
  return std::make_shared<WhatsAppLinkApi>(ref.watch(apiClientProvider));
});
