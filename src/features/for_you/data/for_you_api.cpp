/*
 * Sends the For You requests through the shared ApiClient and reduces the replies to what callers
 * need: raw JSON, a parsed outcome, a count, a flag or a conversation id. The two open calls share
 * openConversation(), which turns a 404 into none; tapPill() logs its failures, and elsewhere an
 * exception reaches the caller. Each coroutine copies client_ before its first await, so a running
 * request keeps the client alive even if this object goes.
 */
#include "features/for_you/data/for_you_api.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_text.h"
#include "core/network/api_client.h"
#include "core/network/network_providers.h"
#include "core/network/url_encoding.h"
#include "core/utils/json.h"
#include "core/utils/log.h"

namespace {

constexpr auto kBase = "/v1/foryou";

// The id is encoded as one path segment, so a slash inside an id cannot split the path.
QString cardPath(const QString& cardId) {
  return QLatin1String(kBase) + u'/' + encodePathComponent(cardId);
}

}  // namespace

const Provider<ForYouApi> forYouApiProvider([](Ref& ref) {
  return std::make_shared<ForYouApi>(ref.watch(apiClientProvider));
});

QCoro::Task<Json> ForYouApi::deckBody() {
  auto client = client_;
  Json body = co_await client->getJson(QString::fromLatin1(kBase));
  co_return body;
}

QCoro::Task<std::optional<ForYouOutcome>> ForYouApi::act(QString cardId, QString actionId,
                                                         bool without) {
  auto client = client_;
  const Json body = without ? Json{{"without", true}} : Json::object();
  const Json reply = co_await client->postJson(
      cardPath(cardId) + QStringLiteral("/actions/") + encodePathComponent(actionId), body);
  std::optional<ForYouOutcome> outcome = parseForYouOutcome(reply);
  co_return outcome;
}

QCoro::Task<> ForYouApi::seen(QStringList cardIds, bool read) {
  auto client = client_;
  Json ids = Json::array();
  for (const QString& id : cardIds) ids.push_back(toStd(id));
  Json body{{"cardIds", std::move(ids)}};
  // The flag is sent only when set, so a plain seen report carries just the ids.
  if (read) body["read"] = true;
  co_await client->postJson(QLatin1String(kBase) + QStringLiteral("/seen"), std::move(body));
}

QCoro::Task<> ForYouApi::dismiss(QString cardId) {
  auto client = client_;
  co_await client->postJson(cardPath(cardId) + QStringLiteral("/dismiss"));
}

QCoro::Task<> ForYouApi::tapPill(QString pillId) {
  auto client = client_;
  try {
    co_await client->postJson(QLatin1String(kBase) + QStringLiteral("/pills/") +
                              encodePathComponent(pillId) + QStringLiteral("/tap"));
  } catch (const std::exception& e) {
    // A lost tap report only thins the service's statistics.
    logLine(QStringLiteral("[foryou] pill tap not reported: ") + errorText(e));
  }
}

QCoro::Task<int> ForYouApi::meetingInvites() {
  auto client = client_;
  const Json reply = co_await client->getJson(QLatin1String(kBase) + QStringLiteral("/invites"));
  // The count is read as 64 bits and clamped before it is narrowed, so -3 gives 0 and
  // 3,000,000,000 gives 2,147,483,647 rather than a wrapped value.
  co_return int(std::clamp<qint64>(readInt(reply, "meetings"), 0, std::numeric_limits<int>::max()));
}

QCoro::Task<std::optional<QString>> ForYouApi::openMeetingInvites() {
  // A POST to the path whose GET gives the count in meetingInvites().
  return openConversation(QLatin1String(kBase) + QStringLiteral("/invites"));
}

QCoro::Task<std::optional<QString>> ForYouApi::openDrafts() {
  return openConversation(QLatin1String(kBase) + QStringLiteral("/drafts"));
}

QCoro::Task<bool> ForYouApi::refresh() {
  auto client = client_;
  const Json reply = co_await client->postJson(QLatin1String(kBase) + QStringLiteral("/refresh"));
  co_return readBool(reply, "queued");
}

QCoro::Task<std::optional<QString>> ForYouApi::openConversation(QString path) {
  auto client = client_;
  Json reply;
  try {
    reply = co_await client->postJson(path);
  } catch (const ApiException& e) {
    // Nothing to talk about: no such conversation today.
    if (e.status() == 404) co_return std::nullopt;
    // Other error statuses stay errors for the caller; only 404 means none.
    throw;
  }
  const QString id = readString(reply, "conversationId");
  if (id.isEmpty()) co_return std::nullopt;
  co_return id;
}
