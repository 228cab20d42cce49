#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include "core/utils/json_types.h"

// One thing the assistant remembers about the user.
struct Memory {
  QString id;
  QString text;
  QDateTime createdAt;

  static Memory fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const Memory&) const = default;
};

size_t qHash(const Memory& memory, size_t seed = 0);
