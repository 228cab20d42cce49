#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/utils/json_types.h"
#include "features/settings/domain/memory.h"

// The assistant's picture of the user: a short summary and how well it understands them.
struct Profile {
  QString summary;
  int understanding = 0;  // percent, 0..100

  // Anything that is not an object reads as an empty profile.
  static Profile fromJson(const Json& json);
  bool operator==(const Profile&) const = default;
};

// A short label of an area, with the name of its icon.
struct WorldTag {
  QString label;                         // trimmed, never empty
  QString icon = QStringLiteral("tag");  // a name of the tag icon table

  bool operator==(const WorldTag&) const = default;
};

// One belief the assistant holds in an area, with the memories behind it.
struct LearningUnit {
  QString topic;
  QString statement;  // never empty
  QString action;
  double confidence = 0;  // 0..1
  QList<Memory> memories;

  static LearningUnit fromJson(const Json& json);
  // The confidence in percent, halves rounded away from zero.
  int percent() const;
  bool operator==(const LearningUnit&) const = default;
};

// An area of the user's life (food, travel, work…) and what the assistant knows of it.
struct WorldArea {
  QString key;  // never empty; untrimmed
  QString title;
  QString summary;
  QList<WorldTag> tags;
  QStringList affinity;
  QList<LearningUnit> units;  // highest confidence first

  static WorldArea fromJson(const Json& json);
  bool known() const { return !units.isEmpty(); }
  bool operator==(const WorldArea&) const = default;
};

struct World {
  QList<WorldArea> areas;  // in the service's order

  static World fromJson(const Json& json);
  // The known areas first, then the others, each in the service's order.
  QList<WorldArea> ordered() const;
  // The first area whose key is exactly this one.
  std::optional<WorldArea> area(const QString& key) const;
  bool operator==(const World&) const = default;
};
