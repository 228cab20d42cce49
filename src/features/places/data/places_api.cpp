/*
 * Maps listing, adding, updating and deleting saved places onto HTTP calls of the service client,
 * and turns the JSON replies into Place values. A list reply loses the entries that do not parse,
 * whereas a single-place reply that does not parse throws, since add and update must return a
 * place.
 */
#include "features/places/data/places_api.h"

#include "core/network/url_encoding.h"
#include "core/utils/json.h"

const Provider<PlacesApi> placesApiProvider([](Ref& ref) {
  return std::make_shared<PlacesApi>(ref.watch(apiClientProvider));
});

namespace {

constexpr auto kPlaces = "/v1/places";

Place storedPlace(const Json& reply) {
  std::optional<Place> place = Place::tryParse(asJson(reply));
  if (!place) throw FormatError("The server sent a place without an id.");
  return *place;
}

}  // namespace

QString PlacesApi::pathOf(const QString& id) {
  return QString::fromLatin1(kPlaces) + QLatin1Char('/') + encodePathComponent(id);
}

QCoro::Task<QList<Place>> PlacesApi::list() {
  // The local copy keeps the client alive while the coroutine is suspended, even if this object is
  // destroyed before the reply comes.
  auto client = client_;
  Json reply = co_await client->getJson(QString::fromLatin1(kPlaces));
  QList<Place> places;
  for (const Json& item : itemsOf(std::move(reply)))
    if (auto place = Place::tryParse(item)) places.append(std::move(*place));
  co_return places;
}

QCoro::Task<Place> PlacesApi::add(PlaceDraft draft) {
  auto client = client_;
  const Json reply = co_await client->postJson(QString::fromLatin1(kPlaces), draft.toJson());
  Place place = storedPlace(reply);
  co_return place;
}

QCoro::Task<Place> PlacesApi::update(QString id, PlaceDraft draft) {
  auto client = client_;
  // Only the id needs encoding: with "a/b" a raw slash would split the path into one segment more.
  const Json reply = co_await client->patchJson(pathOf(id), draft.toJson());
  Place place = storedPlace(reply);
  co_return place;
}

QCoro::Task<> PlacesApi::remove(QString id) {
  auto client = client_;
  co_await client->deleteRequest(pathOf(id));
}
