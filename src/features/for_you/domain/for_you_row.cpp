/*
 * Builds a card row from JSON and works out what the row displays. Parsing needs only a readable
 * title; the nested button, mail, track and art each parse on their own and may be none without
 * failing the row. The display methods then choose from the stored fields.
 */
#include "features/for_you/domain/for_you_row.h"

#include "features/for_you/domain/for_you_reading.h"

std::optional<ForYouRow> ForYouRow::tryParse(const Json& value) {
  using for_you_reading::readable;
  using for_you_reading::readableOrNone;
  using for_you_reading::trimmed;
  using for_you_reading::trimmedOrNone;
  using for_you_reading::valueAt;
  if (!value.is_object()) return std::nullopt;
  ForYouRow row;
  row.title = readable(value, "title");
  if (row.title.isEmpty()) return std::nullopt;
  if (const QString icon = trimmed(value, "icon"); !icon.isEmpty()) row.icon = icon;
  row.detail = readableOrNone(value, "detail");
  row.badge = trimmedOrNone(value, "badge");
  row.draft = readBool(value, "draft");
  row.button = ForYouRowButton::tryParse(valueAt(value, "button"));
  row.mail = ForYouRowMail::tryParse(valueAt(value, "mail"));
  // The track also receives the row's title, so this has to come after the title is read.
  row.track = ForYouRowTrack::tryParse(valueAt(value, "track"), row.title);
  row.art = ForYouIcon::parse(valueAt(value, "art"));
  return row;
}

// With a button, the badge goes ahead of the detail and the draft flag has no effect; without one,
// the badge is left out. A draft with detail "Tom" shows "Tom · Draft ready".
std::optional<QString> ForYouRow::shownDetail() const {
  if (button) {
    QStringList parts;
    if (badge) parts << *badge;
    if (detail) parts << *detail;
    return parts.isEmpty() ? std::nullopt : std::optional(parts.join(QStringLiteral(" · ")));
  }
  if (!draft) return detail;
  return detail ? *detail + QStringLiteral(" · Draft ready") : QStringLiteral("Draft ready");
}

// The served art wins over the named icon.
ForYouIcon ForYouRow::glyph() const { return art.value_or(ForYouIcon::named(icon)); }

bool ForYouRow::isStatus() const {
  return icon == QStringLiteral("status") || icon == QStringLiteral("status_failed");
}
