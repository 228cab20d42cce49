#include "features/for_you/domain/for_you_row.h"

#include "core/text/readable_text.h"

namespace {

// The text form of a plain value; anything else reads as empty.
QString textOf(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_number() || it->is_boolean()) return QString::fromStdString(it->dump());
  return {};
}

std::optional<QString> nonEmpty(const QString& text) {
  return text.isEmpty() ? std::nullopt : std::optional(text);
}

}  // namespace

std::optional<ForYouRow> ForYouRow::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  ForYouRow row;
  row.title = readableText(textOf(value, "title")).trimmed();
  if (row.title.isEmpty()) return std::nullopt;
  if (const QString icon = textOf(value, "icon").trimmed(); !icon.isEmpty()) row.icon = icon;
  row.detail = nonEmpty(readableText(textOf(value, "detail")).trimmed());
  row.badge = nonEmpty(textOf(value, "badge").trimmed());
  const auto draft = value.find("draft");
  row.draft = draft != value.end() && draft->is_boolean() && draft->get<bool>();
  if (const auto button = value.find("button"); button != value.end() && button->is_object()) {
    const QString id = textOf(*button, "id").trimmed();
    const QString label = readableTitle(textOf(*button, "label")).trimmed();
    if (!id.isEmpty() && !label.isEmpty()) {
      row.buttonId = id;
      row.buttonLabel = label;
    }
  }
  return row;
}

std::optional<QString> ForYouRow::shownDetail() const {
  if (buttonId) {
    QStringList parts;
    if (badge) parts << *badge;
    if (detail) parts << *detail;
    return parts.isEmpty() ? std::nullopt : std::optional(parts.join(QStringLiteral(" · ")));
  }
  if (!draft) return detail;
  return detail ? *detail + QStringLiteral(" · Draft ready") : QStringLiteral("Draft ready");
}

bool ForYouRow::isStatus() const {
  return icon == QStringLiteral("status") || icon == QStringLiteral("status_failed");
}
