#include "features/location/domain/geo_point.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kEarthDiameterKm = 12742;
constexpr double kRadiansPerDegree = 3.141592653589793 / 180;

double squared(double x) { return x * x; }

}  // namespace

Json GeoPoint::toJson() const {
  Json out = Json::object();
  out["lat"] = lat;
  out["lng"] = lng;
  if (accuracyM) out["accuracyM"] = *accuracyM;
  return out;
}

double GeoPoint::kmTo(const GeoPoint& other) const {
  const double lat1 = lat * kRadiansPerDegree;
  const double lat2 = other.lat * kRadiansPerDegree;
  const double dLat = (other.lat - lat) * kRadiansPerDegree;
  const double dLng = (other.lng - lng) * kRadiansPerDegree;
  double h =
      squared(std::sin(dLat / 2)) + std::cos(lat1) * std::cos(lat2) * squared(std::sin(dLng / 2));
  // Rounding can carry h a hair above 1 for antipodes; a NaN stays NaN (std::min would keep it
  // only as its first argument).
  if (h > 1) h = 1;
  return kEarthDiameterKm * std::asin(std::sqrt(h));
}
