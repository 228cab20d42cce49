/*
 * Maps the account calls to requests under /v1/me: reading the account and redeeming an invite
 * both decode the reply into an AppUser, while deletion only waits for completion. Failures thrown
 * by the client reach the awaiting caller.
 */
#include "features/auth/data/account_api.h"

#include "core/network/network_providers.h"
#include "core/utils/json.h"

QCoro::Task<AppUser> AccountApi::me() {
  const Json reply = co_await client_->getJson(QStringLiteral("/v1/me"));
  AppUser user = AppUser::fromJson(asJson(reply));
  co_return user;
}

QCoro::Task<> AccountApi::deleteAccount() {
  co_await client_->deleteRequest(QStringLiteral("/v1/me"));
}

QCoro::Task<AppUser> AccountApi::redeemInvite(QString code) {
  Json body = Json::object();
  body["code"] = toStd(code);
  const Json reply = co_await client_->postJson(QStringLiteral("/v1/me/invite"), body);
  AppUser user = AppUser::fromJson(asJson(reply));
  co_return user;
}

const Provider<AccountApi> accountApiProvider([](Ref& ref) {
  return std::make_shared<AccountApi>(ref.watch(apiClientProvider));
});
