/*
 * Loads the signed-in user's account record and lets other code ask for it again. The constructor
 * takes the user, client and clock once and starts the first load; reload repeats the fetch with
 * those same three.
 */
#include "features/settings/presentation/providers/me_provider.h"

#include "core/di/core_providers.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/settings/data/settings_api.h"

namespace {

// The shared pointers are parameters by value, so the coroutine keeps both alive across its waits.
QCoro::Task<AppUser> fetchMe(std::shared_ptr<SettingsApi> api, std::shared_ptr<Clock> clock) {
  std::optional<AppUser> first;
  try {
    first = co_await api->me();
  } catch (const NetworkException&) {
  }
  if (first) co_return *first;
  // The pause sits after the handler because co_await is not allowed inside a catch block. Only a
  // NetworkException gets this far; other failures have already left.
  co_await clock->sleep(MeNotifier::kRetryPause);
  AppUser second = co_await api->me();
  co_return second;
}

}  // namespace

MeNotifier::MeNotifier(Ref& ref)
    : uid_(ref.watchState(currentUidProvider)),
      api_(ref.watch(settingsApiProvider)),
      clock_(ref.read(clockProvider)) {
  const std::optional<QString> uid = uid_;
  auto api = api_;
  auto clock = clock_;
  // Nobody to describe: the refusal a request without a token would get, without the request.
  if (!uid) {
    // The co_return after the throw is never reached, but it makes the lambda a coroutine, so the
    // exception travels in the task to load.
    detach(load([]() -> QCoro::Task<AppUser> {
             throw ApiException(401, std::nullopt, statusMessage(401));
             co_return AppUser{};
           }),
           "account record load");
    return;
  }
  detach(load([api, clock] { return fetchMe(api, clock); }), "account record load");
}

QCoro::Task<> MeNotifier::reload() {
  if (!uid_) co_return;
  auto api = api_;
  auto clock = clock_;
  std::function<QCoro::Task<AppUser>()> fetch = [api, clock] { return fetchMe(api, clock); };
  co_await load(std::move(fetch));
}

void MeRecordProviderTargets::invalidate(ProviderContainer& container) const {
  // Checks for existence first, so a record that nobody has asked for is left alone.
  if (container.exists(meProvider)) container.invalidate(meProvider);
}

void MeRecordProviderTargets::invalidateIfFailed(ProviderContainer& container) const {
  if (auto* me = container.existing(meProvider); me && me->state().hasError())
    container.invalidate(meProvider);
}

const NotifierProvider<MeNotifier> meProvider(
    [](Ref& ref) { return std::make_shared<MeNotifier>(ref); }, Lifetime::whileWatched);
