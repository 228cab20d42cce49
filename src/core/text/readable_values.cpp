// How decoded JSON values and JSON-looking lines read as labelled rows and short texts.

#include <QHash>
#include <algorithm>
#include <cmath>

#include "core/text/humanizer_internal.h"
#include "core/text/readable_text.h"
#include "core/utils/json.h"
#include "core/utils/time_format.h"

namespace humanizer {

namespace {

// Longest string value shown whole; longer ones are cut at a word near this length.
constexpr qsizetype kMaxValueLength = 600;
constexpr qsizetype kMinCutAt = 300;

// Unlisted labels get 50, between the other known ones and "Message", so a long body comes last.
int labelRank(const QString& label) {
  static const QHash<QString, int> ranks{
      {"To", 0},   {"Cc", 1},    {"Bcc", 2},   {"From", 3},   {"Subject", 4}, {"Title", 5},
      {"When", 6}, {"Until", 7}, {"Where", 8}, {"Guests", 9}, {"Message", 99}};
  return ranks.value(label, 50);
}

QString keyOf(const std::string& key) { return toQString(key); }

// Up to three line breaks with only blanks between become one blank line; so do more.
QString keepParagraphs(const QString& text) {
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    if (!isBlank(text[i])) {
      out += text[i++];
      continue;
    }
    qsizetype end = i, breaks = 0, firstBreak = -1;
    for (; end < text.size() && isBlank(text[end]); ++end) {
      if (text[end] == u'\n') {
        if (firstBreak < 0) firstBreak = end;
        ++breaks;
      }
    }
    // "a", three breaks and "b" become "a", two breaks and "b"; one or two breaks are copied as
    // they are. Blanks before the first break stay, those after it go.
    if (breaks >= 3) {
      out += QStringView(text).mid(i, firstBreak - i);
      out += u"\n\n";
    } else {
      out += QStringView(text).mid(i, end - i);
    }
    i = end;
  }
  return out;
}

QString collapseSpacesAndTabs(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool inRun = false;
  for (QChar c : text) {
    const bool st = c == u' ' || c == u'\t';
    if (st && inRun) continue;
    out += st ? QChar(u' ') : c;
    inRun = st;
  }
  return out;
}

QString whenLabel(const QDateTime& date, bool dateOnly, Context& ctx) {
  // A bare date has no time of day to convert; moving it to another zone could shift it to the day
  // before or after.
  const QDateTime local = dateOnly ? date : date.toTimeZone(ctx.zone());
  const QDate d = local.date();
  QString label =
      weekdayName(d.dayOfWeek()) + u' ' + QString::number(d.day()) + u' ' + monthName(d.month());
  if (!dateOnly) label += QStringLiteral(", ") + hourMinute(local.time());
  return label;
}

// The order matters: dates and JSON are recognised before cleaning could alter them, and the cut
// comes last so that it measures the text people see.
QString stringText(const QString& text, const QString* key, Context& ctx) {
  QString s = trimmed(text);
  if (s.isEmpty()) return s;

  static const QRegularExpression isoDate = jsRegex(
      uR"re(^\d{4}-\d{2}-\d{2}(?:[T ]\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+\-]\d{2}:?\d{2})?)?$)re");
  // A match that cannot be parsed goes on as plain text. Ten characters means a date without a
  // time, as in "2024-03-05".
  if (isoDate.match(s).hasMatch()) {
    if (auto date = parseIsoDateTime(s, ctx.zone())) return whenLabel(*date, s.size() == 10, ctx);
  }
  if (s.startsWith(u'{') || s.startsWith(u'[')) {
    if (auto value = tryDecode(s, ctx); value && value->is_structured()) {
      return inlineForm(*value, ctx);
    }
  }
  // Only message bodies get their paragraphs kept. The label decides, so "html_body" and "text"
  // count as well as "message".
  if (key && humanizeKey(*key) == u"Message")
    s = keepParagraphs(collapseSpacesAndTabs(s));
  else
    s = collapseBlanks(s);
  s = readableLine(s, key && isReferenceKey(*key), ctx);
  if (s.size() <= kMaxValueLength) return s;

  qsizetype cut = kMaxValueLength;
  if (s[cut - 1].isHighSurrogate()) --cut;  // never split a character in two
  QString piece = s.left(cut);
  const qsizetype space = piece.lastIndexOf(u' ');
  // With the last space at 450 the text ends there; with it at 120 the cut stays near 600, even
  // inside a word. The ellipsis comes on top of the limit.
  if (space > kMinCutAt) piece.truncate(space);
  return piece + QStringLiteral("…");
}

}  // namespace

QString valueText(const Json& value, const QString* key, Context& ctx) {
  // Arrays and objects lead back here, directly or through summary, so the guard is what limits
  // nesting. Past the limit the value is empty, which callers treat as absent.
  DepthGuard guard(ctx);
  if (guard.tooDeep()) return QString();
  switch (value.type()) {
    case Json::value_t::null:
      return QString();
    case Json::value_t::boolean:
      return value.get<bool>() ? QStringLiteral("Yes") : QStringLiteral("No");
    case Json::value_t::number_integer:
      return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned:
      return QString::number(value.get<quint64>());
    case Json::value_t::number_float: {
      const double d = value.get<double>();
      // 3.0 reads "3", while 2.5 goes to doubleText. The bound keeps the value well within the
      // range of qint64 for the cast.
      if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
      return doubleText(d);
    }
    case Json::value_t::string:
      return stringText(toQString(value.get_ref<const std::string&>()), key, ctx);
    case Json::value_t::array: {
      QStringList parts;
      for (const Json& item : value) {
        // Items are read without the key, so its rules for messages and references do not reach
        // them. Nested arrays join into the same comma-separated text.
        QString t = item.is_object() ? summary(item, ctx) : valueText(item, nullptr, ctx);
        if (!t.isEmpty()) parts.append(std::move(t));
      }
      return parts.join(u", ");
    }
    case Json::value_t::object:
      return summary(value, ctx);
    default:
      return QString();
  }
}

QString summary(const Json& object, Context& ctx) {
  DepthGuard guard(ctx);
  if (guard.tooDeep() || !object.is_object()) return QString();
  static const QString preferred[] = {"name",  "display_name", "title", "summary",
                                      "email", "label",        "value", "text"};
  QStringList keys;
  keys.reserve(qsizetype(object.size()));
  for (auto it = object.begin(); it != object.end(); ++it) keys.append(snakeKey(keyOf(it.key())));
  // The list, not the object, sets the priority: {"label": "Work", "name": ""} skips the empty
  // name and gives "Work".
  for (const QString& want : preferred) {
    qsizetype index = 0;
    for (auto it = object.begin(); it != object.end(); ++it, ++index) {
      if (keys[index] != want) continue;
      QString t = valueText(it.value(), &want, ctx);
      if (!t.isEmpty()) return t;
    }
  }
  QStringList parts;
  for (auto it = object.begin(); it != object.end(); ++it) {
    const QString key = keyOf(it.key());
    if (isPlumbingKey(key) || it.value().is_structured()) continue;
    QString t = valueText(it.value(), &key, ctx);
    if (!t.isEmpty()) parts.append(std::move(t));
  }
  return parts.join(u' ');
}

// Follows nested errors down to the innermost one. Once it steps into an error object, a message
// beside that object is no longer considered.
std::optional<QString> errorMessage(const Json& object) {
  // Errors nest as {"error": {"error": …}}; walked in a loop so no depth is too much.
  const Json* current = &object;
  while (current->is_object()) {
    auto error = current->find("error");
    if (error != current->end()) {
      if (error->is_object()) {
        current = &*error;
        continue;
      }
      if (error->is_string()) {
        QString text = toQString(error->get_ref<const std::string&>());
        if (!isBlankText(text)) return text;
      }
    }
    auto message = current->find("message");
    // A message counts as an error only in an object of at most three fields; in a larger one it
    // is taken as ordinary data.
    if (message != current->end() && message->is_string() && current->size() <= 3) {
      QString text = toQString(message->get_ref<const std::string&>());
      if (!isBlankText(text)) return text;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

QString inlineForm(const Json& value, Context& ctx) {
  if (value.is_object()) {
    if (auto message = errorMessage(value)) return readableLine(trimmed(*message), false, ctx);
  }
  return inlineDetail(jsonDetail(value, ctx));
}

QList<ReadableRow> mapRows(const Json& object, Context& ctx) {
  // Inner keys that take over the outer label: {"start": {"dateTime": …, "timeZone": …}} gives a
  // "When" row and a "Time zone" row.
  static const QStringList sameLabelKeys{"date_time", "datetime", "date",  "value",
                                         "text",      "time",     "email", "name"};
  struct Ranked {
    ReadableRow row;
    int rank;
  };
  std::vector<Ranked> rows;
  for (auto it = object.begin(); it != object.end(); ++it) {
    const QString key = keyOf(it.key());
    if (isPlumbingKey(key)) continue;
    const QString label = humanizeKey(key);
    const Json& value = it.value();
    // Only one level of objects is spread into rows; anything deeper becomes a single text through
    // valueText.
    if (!value.is_object()) {
      QString v = valueText(value, &key, ctx);
      if (!label.isEmpty() && !v.isEmpty()) rows.push_back({{label, v}, labelRank(label)});
      continue;
    }
    for (auto inner = value.begin(); inner != value.end(); ++inner) {
      const QString innerKey = keyOf(inner.key());
      if (isPlumbingKey(innerKey)) continue;
      QString v = valueText(inner.value(), &innerKey, ctx);
      if (v.isEmpty()) continue;
      const QString innerLabel =
          sameLabelKeys.contains(snakeKey(innerKey)) ? label : humanizeKey(innerKey);
      rows.push_back({{innerLabel, v}, labelRank(innerLabel)});
    }
  }
  // Must be stable: rows of equal rank, such as those with unlisted labels, keep the object's
  // order.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });
  QList<ReadableRow> out;
  out.reserve(qsizetype(rows.size()));
  for (auto& r : rows) out.append(std::move(r.row));
  return out;
}

std::vector<ReadableDetail> jsonGroups(const Json& value, Context& ctx) {
  if (value.is_object()) return {ReadableDetail{{}, mapRows(value, ctx)}};
  // Also true for an empty array, which gives no groups. A mixed array falls through to one
  // comma-separated line.
  if (value.is_array() &&
      std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_object(); })) {
    std::vector<ReadableDetail> groups;
    for (const Json& item : value) {
      auto rows = mapRows(item, ctx);
      if (!rows.isEmpty()) groups.push_back(ReadableDetail{{}, std::move(rows)});
    }
    return groups;
  }
  QString t = valueText(value, nullptr, ctx);
  if (t.isEmpty()) return {};
  return {ReadableDetail{{t}, {}}};
}

ReadableDetail jsonDetail(const Json& value, Context& ctx) {
  ReadableDetail detail;
  for (auto& group : jsonGroups(value, ctx)) {
    detail.lines += group.lines;
    detail.rows += group.rows;
  }
  return detail;
}

QString inlineDetail(const ReadableDetail& detail) {
  QStringList pieces = detail.lines;
  for (const auto& row : detail.rows)
    pieces.append(row.label + QStringLiteral(": ") + collapseBlanks(row.value));
  return pieces.join(u" · ");
}

// Three outcomes: nullopt means the line is not a JSON remnant and the caller treats it as prose,
// an empty Fragment means drop it, and a filled one holds a row or a text. The line must come
// trimmed, as its first character is tested.
std::optional<Fragment> fragment(const QString& line, Context& ctx) {
  // Prose (a letter or digit, and no leading quote) is neither garbage nor a fragment.
  if (!line.startsWith(u'"') &&
      std::any_of(line.begin(), line.end(), [](QChar c) { return c.isLetterOrNumber(); }))
    return std::nullopt;
  if (garbagePattern().match(line).hasMatch()) return Fragment{};
  if (const auto m = keyedFragmentPattern().match(line); m.hasMatch()) {
    const QString key = m.captured(1);
    QString part = trimmed(m.hasCaptured(2) ? m.captured(2) : m.captured(3));
    if (part.endsWith(u',')) part.chop(1);
    Fragment f;
    // A bare opening bracket has its contents on later lines, so there is no value yet. The empty
    // fragment returned then still uses up the line.
    if (!isPlumbingKey(key) && !part.isEmpty() && part != u"{" && part != u"[") {
      QString text = valueText(decodeScalar(part, ctx), &key, ctx);
      if (!text.isEmpty()) f.row = ReadableRow{humanizeKey(key), std::move(text)};
    }
    return f;
  }
  static const QRegularExpression valueFragment = jsRegex(uR"re(^"((?:[^"\\]++|\\.)*+)"\s*,?$)re");
  if (const auto m = valueFragment.match(line); m.hasMatch()) {
    // The capture excludes the quotes; they are put back so that decodeScalar gets a JSON string.
    return Fragment{std::nullopt,
                    valueText(decodeScalar(u'"' + m.captured(1) + u'"', ctx), nullptr, ctx)};
  }
  return std::nullopt;
}

ReadableDetail lenientDetail(const QStringList& lines, Context& ctx) {
  ReadableDetail detail;
  // Set while the lines of an array are collected: "to": [ followed by "a", "b" and ] on their own
  // lines gives one row, To with a, b.
  std::optional<QString> listKey;
  QStringList items;
  // Clears the state even when it adds no row, so the items of a hidden key do not slip into the
  // next list.
  auto closeList = [&] {
    if (listKey && !items.isEmpty() && !isPlumbingKey(*listKey))
      detail.rows.append({humanizeKey(*listKey), items.join(u", ")});
    listKey.reset();
    items.clear();
  };
  for (const QString& raw : lines) {
    const QString line = trimmed(raw);
    if (line.isEmpty()) continue;
    if (const auto m = keyedFragmentPattern().match(line); m.hasMatch()) {
      if (trimmed(m.hasCaptured(2) ? m.captured(2) : m.captured(3)) == u"[") {
        closeList();
        listKey = m.captured(1);
        continue;
      }
    }
    if (line.startsWith(u']')) {
      closeList();
      continue;
    }
    auto f = fragment(line, ctx);
    if (!f) {
      QString t = readableLine(line, false, ctx);
      // Tested here because readableLine returns a line it did not change without checking it for
      // garbage.
      if (!t.isEmpty() && !garbagePattern().match(t).hasMatch()) detail.lines.append(t);
      continue;
    }
    if (!f->text.isEmpty()) (listKey ? items : detail.lines).append(f->text);
    if (f->row) detail.rows.append(*f->row);
  }
  // Text cut off before the closing bracket still yields its list.
  closeList();
  return detail;
}

QString escapeMarkdown(const QString& text) {
  QString out;
  out.reserve(text.size() + 8);
  for (QChar c : text) {
    // Without the backslash, "*a*" or "<b>" in a value could be read as formatting.
    if (QStringView(u"\\`*_[]<>").contains(c)) out += u'\\';
    out += c;
  }
  return out;
}

// Values are folded to one line because a line break could end the bullet. A group without output
// is skipped, so it leaves no extra blank line.
QString markdownGroups(const std::vector<ReadableDetail>& groups) {
  QStringList texts;
  for (const auto& group : groups) {
    QStringList out;
    for (const QString& line : group.lines) out.append(escapeMarkdown(collapseBlanks(line)));
    for (const auto& row : group.rows)
      out.append(QStringLiteral("- **") + escapeMarkdown(row.label) + QStringLiteral(":** ") +
                 escapeMarkdown(collapseBlanks(row.value)));
    QString text = out.join(u'\n');
    if (!text.isEmpty()) texts.append(std::move(text));
  }
  return texts.join(u"\n\n");
}

}  // namespace humanizer
