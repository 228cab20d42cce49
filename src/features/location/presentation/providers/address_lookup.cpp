/*
 * Passes address searches and detail look-ups to the location service under the caller's session
 * token, adding the user's position to a search.
 */
#include "features/location/presentation/providers/address_lookup.h"

#include "features/location/data/location_api.h"
#include "features/location/presentation/providers/live_location_provider.h"

QCoro::Task<std::optional<QList<PlaceSuggestion>>> AddressLookup::search(QString text,
                                                                         QString session) {
  auto api = ref_.read(locationApiProvider);
  // Read anew for each search. Without a fresh fix the search still goes out, only with no
  // position to search near.
  const std::optional<GeoPoint> near = ref_.read(lastFixProvider)->fresh();
  std::optional<QList<PlaceSuggestion>> found = co_await api->search(text, near, session);
  co_return found;
}

QCoro::Task<std::optional<PlaceDetails>> AddressLookup::details(QString placeId, QString session) {
  auto api = ref_.read(locationApiProvider);
  std::optional<PlaceDetails> found = co_await api->details(placeId, session);
  co_return found;
}

const Provider<AddressLookup> addressLookupProvider([](Ref& ref) {
  return std::make_shared<AddressLookup>(ref);
});
