/*
 * Reads the service's JSON into location values. A location report or a resolved place gives none
 * when its deciding members are missing or of the wrong type, while a suggestion is built
 * regardless.
 */
#include "features/location/domain/live_place.h"

#include "core/utils/json.h"

bool LivePlace::isUsable() const { return !label.trimmed().isEmpty() && !stale; }

// Works on a copy, so the original keeps its own point.
LivePlace LivePlace::reportedFrom(const GeoPoint& fix) const {
  LivePlace copy = *this;
  copy.point = fix;
  return copy;
}

std::optional<LivePlace> LivePlace::fromJson(const Json& reply) {
  const Json& object = asJson(reply);
  const auto has = object.find("hasLocation");
  // The type is checked before the value is taken, so the text "true" gives none and does not
  // raise.
  if (has == object.end() || !has->is_boolean() || !has->get<bool>()) return std::nullopt;
  return LivePlace{.label = readString(object, "label").trimmed(),
                   .city = readString(object, "city").trimmed(),
                   .stale = readBool(object, "stale"),
                   .point = std::nullopt};
}

PlaceSuggestion PlaceSuggestion::fromJson(const Json& object) {
  // Filled by position: all four members are QString, so a swapped order would still compile.
  return {readString(object, "placeId"), readString(object, "description"),
          readString(object, "mainText"), readString(object, "secondaryText")};
}

std::optional<PlaceDetails> PlaceDetails::fromJson(const Json& object) {
  const auto lat = object.find("lat");
  const auto lng = object.find("lng");
  // Zero is a real coordinate, so a missing one voids the result and is not read as 0.
  if (lat == object.end() || lng == object.end() || !lat->is_number() || !lng->is_number())
    return std::nullopt;
  return PlaceDetails{.placeId = readString(object, "placeId"),
                      .address = readString(object, "address"),
                      .lat = lat->get<double>(),
                      .lng = lng->get<double>(),
                      .area = readString(object, "area"),
                      .city = readString(object, "city")};
}
