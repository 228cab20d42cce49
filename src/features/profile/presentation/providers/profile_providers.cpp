/*
 * Keeps the profile and the world as watched state, next to the set of confirmed memories. A
 * KnowYouNotifier starts its first load as it is built; refresh later replaces the value without
 * passing through loading. refreshKnowYou renews both records after a change.
 */
#include "features/profile/presentation/providers/profile_providers.h"

#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "features/auth/presentation/providers/auth_providers.h"

const NotifierProvider<ProfileNotifier> profileProvider(
    [](Ref& ref) { return std::make_shared<ProfileNotifier>(ref); }, Lifetime::whileWatched);
const NotifierProvider<WorldNotifier> worldProvider(
    [](Ref& ref) { return std::make_shared<WorldNotifier>(ref); }, Lifetime::whileWatched);
const NotifierProvider<ConfirmedMemoriesNotifier> confirmedMemoriesProvider([](Ref& ref) {
  return std::make_shared<ConfirmedMemoriesNotifier>(ref);
});

template <class T>
KnowYouNotifier<T>::KnowYouNotifier(Ref& ref, Fetch fetch) : ref_(ref), fetch_(std::move(fetch)) {
  (void)ref_.watchState(currentUidProvider);
  auto api = ref_.watch(profileApiProvider);
  detach(this->load([this, api] { return fetch_(api); }), "know-you load");
}

template <class T>
QCoro::Task<> KnowYouNotifier<T>::refresh() {
  const auto alive = this->lifetime();
  const quint64 reload = ++reloads_;
  // A failure comes back as a value beside the result, to be weighed below. alive is tested first
  // because reloads_ is a member and the notifier may be gone after the wait. With reloads 1 and 2
  // under way, reply 1 is dropped even if it comes last.
  const auto [value, failure] = co_await settle(fetch_(ref_.read(profileApiProvider)));
  // A reload that a newer one overtook has nothing to say.
  if (!alive || reload != reloads_) co_return;
  if (value) {
    this->setData(*value);
    co_return;
  }
  if (!this->state().hasValue()) this->setState(AsyncValue<T>::error(failure));
}

// The template bodies stand in this file, so a notifier for a further record type needs its own
// line here to link.
template class KnowYouNotifier<Profile>;
template class KnowYouNotifier<World>;

ProfileNotifier::ProfileNotifier(Ref& ref)
    : KnowYouNotifier(ref, [](std::shared_ptr<ProfileApi> api) { return api->get(); }) {}

WorldNotifier::WorldNotifier(Ref& ref)
    : KnowYouNotifier(ref, [](std::shared_ptr<ProfileApi> api) { return api->world(); }) {}

ConfirmedMemoriesNotifier::ConfirmedMemoriesNotifier(Ref& ref) {
  // A new user starts with nothing confirmed.
  (void)ref.watchState(currentUidProvider);
}

void ConfirmedMemoriesNotifier::confirm(const QString& memoryId) {
  if (state().contains(memoryId)) return;
  QSet<QString> next = state();
  next.insert(memoryId);
  setState(std::move(next));
}

QCoro::Task<> refreshKnowYou(ProviderContainer& container) {
  // Comes before the check below, so the world is renewed also when no profile exists; its fetch
  // is not waited for.
  container.invalidate(worldProvider);
  // A profile nothing shows is fetched afresh by whoever watches it next.
  if (!container.exists(profileProvider)) co_return;
  auto profile = container.read(profileProvider);
  co_await profile->refresh();
}
