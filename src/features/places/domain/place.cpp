/*
 * Converts places between the service's JSON and the app's types, and builds the short texts other
 * parts show. Reading gives up only on a non-object or a blank id or label; a flag, date or
 * coordinate of the wrong type is left unset. Writing puts out every key, whatever the draft
 * holds.
 */
#include "features/places/domain/place.h"

#include <QStringList>

#include "core/utils/json.h"

namespace {

std::optional<double> numberAt(const Json& object, const char* key) {
  const auto it = object.find(key);
  // Integers count as numbers too, so 12 reads as 12.0, while the string "12.9" gives none.
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

}  // namespace

QString Place::areaLine() const {
  QStringList parts;
  for (const QString& part : {area, city})
    if (!part.isEmpty()) parts.append(part);
  return parts.join(QStringLiteral(", "));
}

PlaceLabel Place::asLabel() const {
  const QString line = areaLine();
  // With area and city both empty the label carries no second line at all, rather than an empty
  // string.
  return PlaceLabel{emoji.isEmpty() ? QString::fromUtf8(kPlacePin) : emoji, label,
                    line.isEmpty() ? std::nullopt : std::optional<QString>(line)};
}

std::optional<Place> Place::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  Place place;
  place.id = readString(value, "id").trimmed();
  place.label = readString(value, "label").trimmed();
  if (place.id.isEmpty() || place.label.isEmpty()) return std::nullopt;
  place.emoji = readString(value, "emoji").trimmed();
  place.address = readString(value, "address").trimmed();
  place.area = readString(value, "area").trimmed();
  place.city = readString(value, "city").trimmed();
  place.note = readString(value, "note").trimmed();
  const auto isDefault = value.find("isDefault");
  // The order of the tests matters: the end iterator must not be dereferenced, and get<bool>()
  // throws on another type.
  place.isDefault = isDefault != value.end() && isDefault->is_boolean() && isDefault->get<bool>();
  const auto created = value.find("createdAt");
  if (created != value.end() && created->is_string())
    place.createdAt = parseIsoDateTime(toQString(created->get<std::string>()), QTimeZone::utc());
  const auto lat = numberAt(value, "lat");
  const auto lng = numberAt(value, "lng");
  // A latitude without a longitude is dropped, which keeps the pair whole.
  if (lat && lng) {
    place.lat = lat;
    place.lng = lng;
  }
  place.placeId = readStringOrNull(value, "placeId");
  return place;
}

bool PlaceDraft::isValid() const {
  // Measured after trimming: " ab " counts as 2 and fails.
  return !label.trimmed().isEmpty() && address.trimmed().size() >= 3;
}

Json PlaceDraft::toJson() const {
  const QString shownEmoji = emoji.trimmed();
  Json out = Json::object();
  out["emoji"] = toStd(shownEmoji.isEmpty() ? QString::fromUtf8(kPlacePin) : shownEmoji);
  out["label"] = toStd(label.trimmed());
  out["address"] = toStd(address.trimmed());
  out["area"] = toStd(area.trimmed());
  out["city"] = toStd(city.trimmed());
  out["note"] = toStd(note.trimmed());
  out["isDefault"] = isDefault;
  // Without a pin the key stays, with null, so an update states the absence instead of leaving it
  // out.
  out["lat"] = lat ? Json(*lat) : Json(nullptr);
  out["lng"] = lng ? Json(*lng) : Json(nullptr);
  out["placeId"] = placeId ? Json(toStd(*placeId)) : Json(nullptr);
  return out;
}
