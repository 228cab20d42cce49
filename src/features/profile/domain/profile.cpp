/*
 * Reads the service's JSON into the profile and the world. World::fromJson hands each area on to
 * WorldArea::fromJson, which hands on its units, and those their memories. The parent drops rows
 * that lack a key, label, statement or id before reading them, so a row's own fromJson does not
 * check for it.
 */
#include "features/profile/domain/profile.h"

#include <algorithm>
#include <cmath>

#include "core/utils/json.h"

namespace {

QString trimmedText(const Json& json, const char* key) { return readString(json, key).trimmed(); }

// The evidence and the learned rows: an object whose id reads as text, not empty.
QList<Memory> memoriesOf(const Json& list) {
  QList<Memory> out;
  for (const Json& row : asJsonList(list))
    if (!readString(row, "id").isEmpty()) out.append(Memory::fromJson(row));
  return out;
}

}  // namespace

Profile Profile::fromJson(const Json& json) {
  // The learned rows and the counts are not kept: the memory list is what is shown. Anything
  // that is not an object has no fields.
  const qint64 understanding = readInt(json, "understanding");
  // Clamped as 64 bits before the cast, so 5000000000 becomes 100 instead of a wrapped int.
  return Profile{
      .summary = trimmedText(json, "summary"),
      .understanding = int(std::clamp<qint64>(understanding, 0, 100)),
  };
}

LearningUnit LearningUnit::fromJson(const Json& json) {
  const Json& confidence = readMember(json, "confidence");
  // A number only: a numeric text is not a confidence.
  const double value = confidence.is_number() ? confidence.get<double>() : 0.0;
  // NaN passes through std::clamp unchanged and would break the ordering that the sort in
  // WorldArea::fromJson needs, so it reads as 0; 1.4 becomes 1.0.
  return LearningUnit{
      .topic = trimmedText(json, "topic"),
      .statement = trimmedText(json, "statement"),
      .action = trimmedText(json, "action"),
      .confidence = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0),
      .memories = memoriesOf(readMember(json, "memories")),
  };
}

int LearningUnit::percent() const { return int(std::lround(confidence * 100)); }

WorldArea WorldArea::fromJson(const Json& json) {
  WorldArea area{
      .key = readString(json, "key"),
      .title = readString(json, "title"),
      .summary = trimmedText(json, "summary"),
  };
  for (const Json& tag : asJsonList(readMember(json, "tags"))) {
    const QString label = trimmedText(tag, "label");
    if (label.isEmpty()) continue;
    area.tags.append(
        WorldTag{label, readStringOrNull(tag, "icon").value_or(QStringLiteral("tag"))});
  }
  for (const QString& name : readStringListOrNull(json, "affinity").value_or(QStringList()))
    if (const QString trimmed = name.trimmed(); !trimmed.isEmpty()) area.affinity.append(trimmed);
  for (const Json& unit : asJsonList(readMember(json, "units")))
    if (!trimmedText(unit, "statement").isEmpty()) area.units.append(LearningUnit::fromJson(unit));
  // Stable, so units of equal confidence keep the service's order: 0.5, 0.9, 0.5 puts 0.9 first
  // and leaves the two 0.5 as they came.
  std::stable_sort(
      area.units.begin(), area.units.end(),
      [](const LearningUnit& a, const LearningUnit& b) { return a.confidence > b.confidence; });
  return area;
}

World World::fromJson(const Json& json) {
  World world;
  for (const Json& area : asJsonList(readMember(json, "areas")))
    if (!readString(area, "key").isEmpty()) world.areas.append(WorldArea::fromJson(area));
  return world;
}

// Two passes keep the order within each group: with units only in B and D, the areas A, B, C, D
// come out as B, D, A, C.
QList<WorldArea> World::ordered() const {
  QList<WorldArea> out;
  for (const WorldArea& area : areas)
    if (area.known()) out.append(area);
  for (const WorldArea& area : areas)
    if (!area.known()) out.append(area);
  return out;
}

// Hands out a copy, so the caller may keep it after this World is replaced.
std::optional<WorldArea> World::area(const QString& key) const {
  for (const WorldArea& area : areas)
    if (area.key == key) return area;
  return std::nullopt;
}
