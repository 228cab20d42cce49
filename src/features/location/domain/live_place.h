#pragma once

#include <QString>
#include <optional>

#include "core/utils/json_types.h"
#include "features/location/domain/geo_point.h"

// What the service made of the last reported position.
struct LivePlace {
  QString label;  // where the user is, such as a neighbourhood; trimmed
  QString city;   // trimmed
  bool stale = false;
  // The fix that was reported: filled in by the client, never read from the reply.
  std::optional<GeoPoint> point;

  bool operator==(const LivePlace&) const = default;

  // A name the client may show: not blank, and not marked stale.
  bool isUsable() const;
  LivePlace reportedFrom(const GeoPoint& fix) const;

  // The reply to a location report: none unless `hasLocation` is the boolean true.
  static std::optional<LivePlace> fromJson(const Json& reply);
};

// One result of an address search; a missing value reads as empty text.
struct PlaceSuggestion {
  QString placeId;
  QString description;
  QString mainText;
  QString secondaryText;

  bool operator==(const PlaceSuggestion&) const = default;

  static PlaceSuggestion fromJson(const Json& object);
};

// A picked search result, resolved: an address with its pin.
struct PlaceDetails {
  QString placeId;
  QString address;
  double lat = 0;
  double lng = 0;
  QString area;
  QString city;

  bool operator==(const PlaceDetails&) const = default;

  // None unless `lat` and `lng` are both numbers.
  static std::optional<PlaceDetails> fromJson(const Json& object);
};
