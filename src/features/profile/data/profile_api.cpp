/*
 * Fetches the user's profile and world through the shared API client, one GET each, and leaves the
 * reading of the JSON to the domain types; a failed call reaches whoever awaits it.
 */
#include "features/profile/data/profile_api.h"

#include "core/network/api_client.h"
#include "core/network/network_providers.h"

const Provider<ProfileApi> profileApiProvider([](Ref& ref) {
  return std::make_shared<ProfileApi>(ref.watch(apiClientProvider));
});

QCoro::Task<Profile> ProfileApi::get() {
  const Json reply = co_await client_->getJson(QStringLiteral("/v1/me/profile"));
  co_return Profile::fromJson(reply);
}

QCoro::Task<World> ProfileApi::world() {
  const Json reply = co_await client_->getJson(QStringLiteral("/v1/me/world"));
  co_return World::fromJson(reply);
}
