#pragma once

#include <QString>
#include <optional>

#include "core/utils/json_types.h"
#include "features/for_you/domain/for_you_parts.h"
#include "features/for_you/domain/for_you_tracker.h"

// One row of a card: a titled line with its detail and badge, as a For You card or a message's
// information card carries it, with an optional button, e-mail, tracker and picture.
struct ForYouRow {
  QString icon = QStringLiteral("other");  // the row's kind, named by its icon
  QString title;
  std::optional<QString> detail;
  std::optional<QString> badge;
  bool draft = false;  // a reply draft is ready for this row
  std::optional<ForYouRowButton> button;
  std::optional<ForYouRowMail> mail;
  std::optional<ForYouRowTrack> track;
  std::optional<ForYouIcon> art;

  // None unless the value is an object with a readable title.
  static std::optional<ForYouRow> tryParse(const Json& value);

  // What the row shows under its title: with a button, the badge and the detail together;
  // without, the detail and whether a draft is ready.
  std::optional<QString> shownDetail() const;
  // The picture: the row's art, else the icon named by its kind.
  ForYouIcon glyph() const;
  // A row of kind "status" or "status_failed" shows only its title in a chip.
  bool isStatus() const;
  bool operator==(const ForYouRow&) const = default;
};
