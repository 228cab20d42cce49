/*
 * Wraps the app endpoints as coroutines: each builds a path and, where needed, a JSON body, waits
 * for the client and converts the reply that matters. Lookups that may find nothing turn a 404
 * into none, while other errors reach the caller. Each method copies the client pointer before its
 * wait, so the request does not depend on this object staying alive.
 */
#include "features/apps/data/apps_api.h"

#include "core/di/provider_container.h"
#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/network/network_providers.h"
#include "core/network/url_encoding.h"
#include "core/utils/json.h"

namespace {

constexpr auto kApps = "/v1/apps";

QString appPath(const QString& slug) {
  return QLatin1String(kApps) + u'/' + encodePathComponent(slug);
}

// The text elements of a list under the key; anything else is skipped.
QStringList textsUnder(const Json& reply, const char* key) {
  // A missing key, a value that is no list and an empty list all give an empty result. A caller
  // that must tell them apart has to check the reply first, as priority() does.
  QStringList texts;
  if (!reply.is_object()) return texts;
  const auto list = reply.find(key);
  if (list == reply.end() || !list->is_array()) return texts;
  for (const Json& item : *list)
    if (item.is_string()) texts.append(toQString(item.get<std::string>()));
  return texts;
}

}  // namespace

const Provider<AppsApi> appsApiProvider([](Ref& ref) {
  return std::make_shared<AppsApi>(ref.watch(apiClientProvider));
});

QCoro::Task<QList<ConnectedApp>> AppsApi::list() {
  auto client = client_;
  const Json reply = co_await client->getJson(QString::fromLatin1(kApps));
  QList<ConnectedApp> apps;
  for (const Json& item : itemsOf(reply)) apps.append(ConnectedApp::fromJson(item));
  co_return apps;
}

QCoro::Task<QSet<QString>> AppsApi::waitlisted() {
  auto client = client_;
  // The waitlist arrives in the same reply that list() reads, under its own key, so calling both
  // methods makes two requests. The set drops repeated ids and the service's order.
  const Json reply = co_await client->getJson(QString::fromLatin1(kApps));
  const QStringList ids = textsUnder(reply, "waitlisted");
  QSet<QString> set(ids.begin(), ids.end());
  co_return set;
}

QCoro::Task<std::optional<ConnectedApp>> AppsApi::get(QString slug) {
  auto client = client_;
  Json reply;
  try {
    reply = co_await client->getJson(appPath(slug));
  } catch (const ApiException& e) {
    if (e.status() == 404) co_return std::nullopt;
    throw;
  }
  std::optional<ConnectedApp> app = ConnectedApp::fromJson(asJson(reply));
  co_return app;
}

QCoro::Task<std::optional<QStringList>> AppsApi::priority() {
  auto client = client_;
  Json reply;
  try {
    reply = co_await client->getJson(QLatin1String(kApps) + QStringLiteral("/priority"));
  } catch (const ApiException& e) {
    if (e.status() == 404) co_return std::nullopt;
    throw;
  }
  // The shape is checked before textsUnder() because that would turn a missing list into an empty
  // one. Here a missing list gives none, while an empty array gives an empty order.
  const auto apps = reply.is_object() ? reply.find("apps") : reply.end();
  if (!reply.is_object() || apps == reply.end() || !apps->is_array()) co_return std::nullopt;
  std::optional<QStringList> ids = textsUnder(reply, "apps");
  co_return ids;
}

QCoro::Task<ConnectReply> AppsApi::connect(QString slug, bool another) {
  auto client = client_;
  // The flag is sent only when another account is wanted; otherwise the body is an empty object.
  // The inner braces are a key and its value, so the result is an object and not an array.
  const Json body = another ? Json{{"another", true}} : Json::object();
  const Json reply = co_await client->postJson(appPath(slug) + QStringLiteral("/connect"), body);
  ConnectReply answer{readBool(reply, "alreadyConnected"), readString(reply, "url")};
  co_return answer;
}

QCoro::Task<> AppsApi::disconnect(QString slug) {
  auto client = client_;
  co_await client->deleteRequest(appPath(slug));
}

QCoro::Task<> AppsApi::joinWaitlist(QString slug) {
  auto client = client_;
  co_await client->postJson(appPath(slug) + QStringLiteral("/interest"));
}

QCoro::Task<> AppsApi::reportShortcuts(QList<ShortcutEvent> events) {
  auto client = client_;
  // Starts as an explicit array because a default Json is null. With no events the report is still
  // sent, holding an empty array.
  Json list = Json::array();
  for (const ShortcutEvent& event : events) {
    Json item = Json::object();
    item["app"] = toStd(event.app);
    item["kind"] = toStd(event.kind);
    item["since"] = toStd(iso(event.since));
    list.push_back(std::move(item));
  }
  Json body = Json::object();
  body["events"] = std::move(list);
  // The flag tells the client that repeating this POST does no harm. The omitted argument before
  // it has to be filled in to reach the flag.
  co_await client->postJson(QLatin1String(kApps) + QStringLiteral("/shortcuts"), std::move(body),
                            std::nullopt, /*idempotent=*/true);
}
