#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "core/utils/place_label.h"
#include "features/location/domain/geo_point.h"
#include "features/location/domain/live_place.h"
#include "features/places/domain/place.h"

// What the user chose for deliveries: their current location, a saved place, or (neither)
// automatic.
struct DeliveryChoice {
  bool useCurrent = false;
  std::optional<QString> placeId;

  bool operator==(const DeliveryChoice&) const = default;
  bool isAutomatic() const { return !useCurrent && !placeId; }
};

// Where deliveries go now: the device's current location, or a saved place.
struct DeliveryTarget {
  bool live = false;
  PlaceLabel place;
  bool operator==(const DeliveryTarget&) const = default;
};

// The area of the current-location label: the named place, while it is usable and lies within
// 1 km of the fix (when both points are known).
std::optional<QString> currentArea(const std::optional<LivePlace>& live,
                                   const std::optional<GeoPoint>& fix);

// The saved place the fix is at: the nearest pinned one within 0.3 km; of equals, the later one.
std::optional<Place> placeAt(const QList<Place>& places, const GeoPoint& fix);

// Where deliveries go, from the choice, the fresh fix, the named place, the saved places and the
// default place; none when nothing is known.
std::optional<DeliveryTarget> deliveryTarget(const DeliveryChoice& choice,
                                             const std::optional<GeoPoint>& freshFix,
                                             const std::optional<LivePlace>& live,
                                             const QList<Place>& places,
                                             const std::optional<Place>& defaultPlace);
