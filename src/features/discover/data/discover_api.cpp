/*
 * Turns each Discover operation into one HTTP request through the shared ApiClient and converts
 * between its JSON and the domain types. Every method copies the client pointer into a local
 * first, so a request under way keeps the client alive even if this object is destroyed, and
 * nothing reads a member after the wait.
 */
#include "features/discover/data/discover_api.h"

#include "core/network/api_client.h"
#include "core/network/network_providers.h"
#include "core/network/url_encoding.h"
#include "core/utils/json.h"

namespace {

constexpr auto kFeed = "/v1/discover";
constexpr auto kEvents = "/v1/discover/events";

QString savedPath(const QString& ideaId) {
  // The id is encoded as one path component, so a slash in it cannot add another segment.
  return QStringLiteral("/v1/discover/saved/") + encodePathComponent(ideaId);
}

}  // namespace

const Provider<DiscoverApi> discoverApiProvider([](Ref& ref) {
  return std::make_shared<DiscoverApi>(ref.watch(apiClientProvider));
});

QCoro::Task<DiscoverFeed> DiscoverApi::feed() {
  auto client = client_;
  const Json reply = co_await client->getJson(QString::fromLatin1(kFeed));
  DiscoverFeed feed = DiscoverFeed::fromJson(asJson(reply));
  co_return feed;
}

QCoro::Task<> DiscoverApi::save(QString ideaId) {
  auto client = client_;
  co_await client->putJson(savedPath(ideaId));
}

QCoro::Task<> DiscoverApi::unsave(QString ideaId) {
  auto client = client_;
  co_await client->deleteRequest(savedPath(ideaId));
}

// The events are taken by value and turned into JSON before the wait.
QCoro::Task<> DiscoverApi::report(QList<DiscoverEvent> events) {
  auto client = client_;
  Json list = Json::array();
  for (const DiscoverEvent& event : events) list.push_back(event.toJson());
  // Built before the wait: GCC 12 cannot keep an initializer list across co_await.
  Json body = Json::object();
  body["events"] = std::move(list);
  co_await client->postJson(QString::fromLatin1(kEvents), std::move(body));
}
