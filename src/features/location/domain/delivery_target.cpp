/*
 * Decides where deliveries go purely from the values handed in. A current-location target is built
 * first, then the user's choice is tried, then the saved place at the anchor point. The default
 * place comes in only when neither a fix nor a usable named place is known.
 */
#include "features/location/domain/delivery_target.h"

#include <algorithm>
#include <cmath>

namespace {

// A named place further than this from the fix names somewhere else.
constexpr double kAreaWithinKm = 1;
// A fix this close to a saved place is at it.
constexpr double kAtPlaceWithinKm = 0.3;

constexpr auto kCurrentLocation = "Current location";

}  // namespace

std::optional<QString> currentArea(const std::optional<LivePlace>& live,
                                   const std::optional<GeoPoint>& fix) {
  if (!live || !live->isUsable()) return std::nullopt;
  if (live->point && fix) {
    const double km = live->point->kmTo(*fix);
    // A NaN distance fails every comparison, so without its own test the area would be kept.
    if (std::isnan(km) || km > kAreaWithinKm) return std::nullopt;
  }
  return live->label;
}

std::optional<Place> placeAt(const QList<Place>& places, const GeoPoint& fix) {
  // Starts at the limit and shrinks with each match, so one comparison checks both range and
  // nearness. Of places at 0.25, 0.1 and 0.2 km, the second replaces the first and the third is
  // passed over.
  double best = kAtPlaceWithinKm;
  std::optional<Place> candidate;
  for (const Place& place : places) {
    if (!place.lat || !place.lng) continue;
    const double km = GeoPoint{*place.lat, *place.lng}.kmTo(fix);
    if (km <= best) {
      best = km;
      candidate = place;
    }
  }
  return candidate;
}

std::optional<DeliveryTarget> deliveryTarget(const DeliveryChoice& choice,
                                             const std::optional<GeoPoint>& freshFix,
                                             const std::optional<LivePlace>& live,
                                             const QList<Place>& places,
                                             const std::optional<Place>& defaultPlace) {
  const std::optional<LivePlace> kept =
      live && live->isUsable() ? live : std::optional<LivePlace>();
  // A fresh fix goes before the point kept with the named place. The anchor can still be none when
  // that place has no point.
  const std::optional<GeoPoint> anchor = freshFix ? freshFix : (kept ? kept->point : std::nullopt);
  std::optional<DeliveryTarget> current;
  if (anchor || kept)
    current = DeliveryTarget{
        true, PlaceLabel{QString::fromUtf8(kPlacePin), QString::fromLatin1(kCurrentLocation),
                         currentArea(kept, anchor)}};
  // With no current target this falls through, to a chosen place if there is one or else the
  // default.
  if (choice.useCurrent && current) return current;

  std::optional<Place> chosen;
  if (choice.placeId) {
    const auto found = std::find_if(places.begin(), places.end(),
                                    [&](const Place& p) { return p.id == *choice.placeId; });
    // An id no longer among the places leaves this empty, and the choice is then handled like an
    // automatic one.
    if (found != places.end()) chosen = *found;
  }
  if (!chosen) {
    if (!anchor) {
      if (current) return current;
      if (!defaultPlace) return std::nullopt;
      chosen = defaultPlace;
    } else {
      chosen = placeAt(places, *anchor);
      // Away from every saved place the current location wins over the default place.
      if (!chosen) return current;
    }
  }
  return DeliveryTarget{false, chosen->asLabel()};
}
