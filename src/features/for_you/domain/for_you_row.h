#pragma once

#include <QString>
#include <optional>

#include "core/utils/json_types.h"

// One row of a digest: a titled line with its detail and badge, as a For You card or a message's
// information card carries it.
struct ForYouRow {
  QString icon = QStringLiteral("other");  // the row's kind, named by its icon
  QString title;
  std::optional<QString> detail;
  std::optional<QString> badge;
  bool draft = false;  // a reply draft is ready for this row
  // The row's button, when it has one with an id and a label.
  std::optional<QString> buttonId;
  std::optional<QString> buttonLabel;

  // None unless the value is an object with a readable title.
  static std::optional<ForYouRow> tryParse(const Json& value);

  // What the row shows under its title: with a button, the badge and the detail together.
  std::optional<QString> shownDetail() const;
  // A row of kind "status" or "status_failed" shows only its title in a chip.
  bool isStatus() const;
  bool operator==(const ForYouRow&) const = default;
};
