#pragma once

#include <QString>

#include "core/utils/json_types.h"

// The browser action an approval card asks about.
struct CardAction {
  QString label;
  QString site;
  QString host;
  QString url;
  QString kind = QStringLiteral("click");

  static CardAction fromJson(const Json& json);
  // The five keys, always.
  Json toJson() const;

  bool operator==(const CardAction&) const = default;
};

size_t qHash(const CardAction& action, size_t seed = 0);
