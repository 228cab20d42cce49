/*
 * Holds the list of saved places as shared state and derives the default place from it. Adding and
 * editing wait for the service, put its reply into the list and then reload; removing changes the
 * list first and restores it on failure. After a co_await the notifier's state is touched only
 * while the lifetime taken beforehand still holds.
 */
#include "features/places/presentation/providers/places_provider.h"

#include <algorithm>

#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/places/data/places_api.h"

const NotifierProvider<PlacesNotifier> placesProvider(
    [](Ref& ref) { return std::make_shared<PlacesNotifier>(ref); }, Lifetime::whileWatched);

const NotifierProvider<DefaultPlaceNotifier> defaultPlaceProvider(
    [](Ref& ref) {
      // Watching, rather than reading, is what computes the default anew when the list changes.
      const AsyncValue<QList<Place>> places = ref.watchState(placesProvider);
      const QList<Place>* list = places.valueOrNull();
      return std::make_shared<DefaultPlaceNotifier>(list ? defaultPlaceOf(*list) : std::nullopt);
    },
    Lifetime::whileWatched);

std::optional<Place> defaultPlaceOf(const QList<Place>& places) {
  if (places.isEmpty()) return std::nullopt;
  const auto marked =
      std::find_if(places.begin(), places.end(), [](const Place& p) { return p.isDefault; });
  return marked != places.end() ? *marked : places.first();
}

// The user id itself is not used; watching it is what ties this notifier to the signed-in user.
PlacesNotifier::PlacesNotifier(Ref& ref) : ref_(ref) {
  (void)ref_.watchState(currentUidProvider);
  auto api = ref_.watch(placesApiProvider);
  auto load = [api]() -> QCoro::Task<QList<Place>> {
    QList<Place> places = co_await api->list();
    co_return sorted(std::move(places));
  };
  detach(this->load(load), "places: load");
}

QList<Place> PlacesNotifier::sorted(QList<Place> places) {
  // The partition must be stable to keep the service's order within each group: a, b (default), c,
  // d (default) becomes b, d, a, c.
  std::stable_partition(places.begin(), places.end(), [](const Place& p) { return p.isDefault; });
  return places;
}

QList<Place> PlacesNotifier::current() const {
  const QList<Place>* held = state().valueOrNull();
  return held ? *held : QList<Place>();
}

QCoro::Task<> PlacesNotifier::refresh() {
  const auto alive = lifetime();
  // Two overlapping reloads get the numbers 1 and 2; if the first ends last, 1 no longer equals
  // reloads_ and its older list is dropped.
  const quint64 reload = ++reloads_;
  auto api = ref_.read(placesApiProvider);
  const auto [list, failure] = co_await settle(api->list());
  // A reload that a newer one overtook has nothing to say.
  if (!alive || reload != reloads_) co_return;
  if (list) {
    setData(sorted(*list));
    co_return;
  }
  if (!state().hasValue()) setState(AsyncValue<QList<Place>>::error(failure));
}

void PlacesNotifier::put(const Place& place) {
  QList<Place> next = current();
  const auto held = std::find_if(next.begin(), next.end(),
                                 [&](const Place& other) { return other.id == place.id; });
  // Matching by id replaces an edited place where it stands, so no duplicate appears; sorting then
  // moves it only if its default flag calls for it.
  if (held != next.end())
    *held = place;
  else
    next.append(place);
  setData(sorted(std::move(next)));
}

QCoro::Task<Place> PlacesNotifier::add(PlaceDraft draft) {
  const auto alive = lifetime();
  auto api = ref_.read(placesApiProvider);
  Place stored = co_await api->add(std::move(draft));
  if (alive) {
    // Goes before the reload because refresh() swallows failures: should it fail, the stored place
    // is still on the list.
    put(stored);
    co_await refresh();
  }
  co_return stored;
}

QCoro::Task<Place> PlacesNotifier::edit(QString id, PlaceDraft draft) {
  const auto alive = lifetime();
  auto api = ref_.read(placesApiProvider);
  Place stored = co_await api->update(id, std::move(draft));
  if (alive) {
    put(stored);
    co_await refresh();
  }
  co_return stored;
}

QCoro::Task<> PlacesNotifier::remove(QString id) {
  const auto alive = lifetime();
  auto api = ref_.read(placesApiProvider);
  const QList<Place>* shown = state().valueOrNull();
  // A copy, because the pointer refers to the held state, which setData replaces below. It stays
  // empty if no list has loaded, and then nothing is taken off or put back.
  const std::optional<QList<Place>> before =
      shown ? std::optional<QList<Place>>(*shown) : std::nullopt;
  if (before) {
    QList<Place> without = *before;
    without.removeIf([&](const Place& p) { return p.id == id; });
    setData(std::move(without));
  }
  const auto [failure] = co_await settle(api->remove(id));
  if (failure) {
    if (alive && before) setData(*before);
    // Passed on after the list is restored, so the caller can show the error.
    std::rethrow_exception(failure);
  }
  if (alive) co_await refresh();
}
