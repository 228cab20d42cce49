/*
 * Wraps the account endpoints as coroutines that build the path and body, wait for the client and
 * parse any reply that is used. Apart from the 404 handled in list(), errors pass through to the
 * caller.
 */
#include "features/apps/data/accounts_api.h"

#include "core/di/provider_container.h"
#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/network/network_providers.h"
#include "core/network/url_encoding.h"
#include "core/utils/json.h"

namespace {

constexpr auto kAccounts = "/v1/accounts";

QString accountPath(const QString& id) {
  return QLatin1String(kAccounts) + u'/' + encodePathComponent(id);
}

}  // namespace

const Provider<AccountsApi> accountsApiProvider([](Ref& ref) {
  return std::make_shared<AccountsApi>(ref.watch(apiClientProvider));
});

QCoro::Task<std::optional<QList<Account>>> AccountsApi::list() {
  // This copy lives in the coroutine's frame and keeps the client alive through the wait, even if
  // this object is destroyed meanwhile. The other methods do the same.
  auto client = client_;
  Json reply;
  try {
    reply = co_await client->getJson(QString::fromLatin1(kAccounts));
  } catch (const ApiException& e) {
    // Only a 404 means none. An empty list from the service stays an empty list, so callers can
    // tell the two apart.
    if (e.status() == 404) co_return std::nullopt;
    throw;
  }
  QList<Account> accounts;
  for (const Json& item : itemsOf(reply)) accounts.append(Account::fromJson(item));
  co_return accounts;
}

QCoro::Task<> AccountsApi::disconnect(QString accountId) {
  auto client = client_;
  co_await client->deleteRequest(accountPath(accountId));
}

QCoro::Task<> AccountsApi::useFallback(QString accountId, QString app, QString use) {
  auto client = client_;
  Json body = Json::object();
  body["app"] = toStd(app);
  body["use"] = toStd(use);
  co_await client->postJson(accountPath(accountId) + QStringLiteral("/fallbacks"), std::move(body));
}

QCoro::Task<> AccountsApi::stopFallback(QString accountId, QString app) {
  auto client = client_;
  // The account id and the app are encoded separately, so the slashes between segments stay real
  // separators.
  co_await client->deleteRequest(accountPath(accountId) + QStringLiteral("/fallbacks/") +
                                 encodePathComponent(app));
}

QCoro::Task<Account> AccountsApi::setGroup(QString accountId, AccountGroup group) {
  auto client = client_;
  Json body = Json::object();
  body["group"] = toStd(wireName(group));
  const Json reply = co_await client->patchJson(accountPath(accountId), std::move(body));
  Account account = Account::fromJson(asJson(reply));
  co_return account;
}
