/*
 * Awaits the client's JSON and hands it to Invite::fromJson; an exception from either is rethrown
 * to whoever awaits the task.
 */
#include "features/invite/data/invite_api.h"

#include "core/network/network_providers.h"

QCoro::Task<Invite> InviteApi::get() {
  const Json answer = co_await client_->getJson(QStringLiteral("/v1/invite"));
  co_return Invite::fromJson(answer);
}

const Provider<InviteApi> inviteApiProvider([](Ref& ref) {
  return std::make_shared<InviteApi>(ref.watch(apiClientProvider));
});
