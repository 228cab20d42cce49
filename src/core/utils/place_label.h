#pragma once

#include <QString>
#include <optional>

// A place as the delivery bar and the delivery target name it: its emoji, its label and, when
// known, the area it lies in.
struct PlaceLabel {
  QString emoji;
  QString label;
  std::optional<QString> area;
  bool operator==(const PlaceLabel&) const = default;
};
