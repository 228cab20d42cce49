#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "core/utils/json_types.h"
#include "core/utils/place_label.h"

// One of the user's saved places, as the service keeps it.
struct Place {
  QString id;     // never empty
  QString label;  // never empty
  QString emoji;  // may be empty
  QString address;
  QString area;
  QString city;
  QString note;  // for whoever delivers
  bool isDefault = false;
  std::optional<QDateTime> createdAt;
  // The pin: both or neither.
  std::optional<double> lat;
  std::optional<double> lng;
  std::optional<QString> placeId;  // the address-search result the pin came from

  bool operator==(const Place&) const = default;

  // Area and city, the non-empty ones joined with ", ".
  QString areaLine() const;
  // The place as the delivery bar names it ("📍" for a place without an emoji).
  PlaceLabel asLabel() const;

  // None for anything that is not an object with a non-blank id and label.
  static std::optional<Place> tryParse(const Json& value);
};

// What the place form hands over to be saved.
struct PlaceDraft {
  QString emoji;
  QString label;
  QString address;
  QString area;
  QString city;
  QString note;
  bool isDefault = false;
  std::optional<double> lat;
  std::optional<double> lng;
  std::optional<QString> placeId;

  bool operator==(const PlaceDraft&) const = default;

  // A label, and an address of at least three characters.
  bool isValid() const;
  // Every member, trimmed, in the service's order; a missing pin as nulls.
  Json toJson() const;
};

// The emoji of a place that has none.
inline constexpr auto kPlacePin = "📍";
