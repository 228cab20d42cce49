#pragma once

#include <optional>

#include "core/utils/json_types.h"

// One position on the Earth. Two points are the same place when their latitude and longitude
// are; the accuracy of the fix that gave one plays no part.
struct GeoPoint {
  double lat = 0;
  double lng = 0;
  // Horizontal accuracy of a device fix in metres; none for a point that came from elsewhere (a
  // saved place's pin).
  std::optional<double> accuracyM;

  bool operator==(const GeoPoint& other) const { return lat == other.lat && lng == other.lng; }

  // {"lat", "lng"} and, when known, "accuracyM": what the service reads as a position.
  Json toJson() const;
  // The great-circle distance in kilometres (haversine over a sphere of diameter 12742 km).
  // Not a number when either point is.
  double kmTo(const GeoPoint& other) const;
};
