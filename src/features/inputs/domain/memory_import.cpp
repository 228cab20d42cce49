/*
 * Holds the fixed tables of assistants and categories and the arithmetic that keeps a paste within
 * its limits. Lookups scan a table and fall back to its last row, so unknown ids and words still
 * give a usable value. Two lengths are measured: the pasted one, with blanks and one newline
 * between parts, bounds what is kept, while the joined one, trimmed and with blank lines between,
 * must also fit before a review. The cutting functions build on each other, from the room left for
 * a part to the text that fits in it.
 */
#include "features/inputs/domain/memory_import.h"

#include <algorithm>
#include <array>
#include <limits>

// Hashes the id alone because operator== compares the id alone; equal assistants must hash alike.
size_t qHash(const ImportAssistant& assistant, size_t seed) { return qHash(assistant.id, seed); }

// Built on the first call and kept until the program ends, so the references handed out by the
// lookups stay valid.
const QList<ImportAssistant>& importAssistants() {
  // The addresses are each assistant's public chat page; the app columns name its own app.
  static const QList<ImportAssistant> table{
      {QStringLiteral("chatgpt"), QStringLiteral("ChatGPT"), QStringLiteral("https://chatgpt.com/"),
       QStringLiteral("assets/connectors/chatgpt.png"), QStringLiteral("com.openai.chatgpt"),
       QStringLiteral("https://chatgpt.com/#native")},
      {QStringLiteral("claude"), QStringLiteral("Claude"), QStringLiteral("https://claude.ai/new"),
       QStringLiteral("assets/connectors/claude.png"), QStringLiteral("com.anthropic.claude"),
       QStringLiteral("https://claude.ai/new")},
      {QStringLiteral("gemini"), QStringLiteral("Gemini"),
       QStringLiteral("https://gemini.google.com/"), QStringLiteral("assets/connectors/gemini.png"),
       QStringLiteral("com.google.android.apps.bard"), std::nullopt},
      {QStringLiteral("muse"), QStringLiteral("Muse"), QStringLiteral("https://muse.ai/muse/"),
       std::nullopt, std::nullopt, std::nullopt},
      {QStringLiteral("instinct"), QStringLiteral("Instinct"),
       QStringLiteral("https://instinct.ai/"), std::nullopt, std::nullopt, std::nullopt},
      {QStringLiteral("wajo"), QStringLiteral("Wajo (Fo)"), QStringLiteral("https://wajo.ai/"),
       std::nullopt, std::nullopt, std::nullopt},
      {QStringLiteral("perplexity"), QStringLiteral("Perplexity"),
       QStringLiteral("https://www.perplexity.ai/"),
       QStringLiteral("assets/connectors/perplexity.png"), QStringLiteral("ai.perplexity.app"),
       QStringLiteral("https://www.perplexity.ai/open")},
      {QStringLiteral("other"), QStringLiteral("Other AI"), std::nullopt, std::nullopt,
       std::nullopt, std::nullopt},
  };
  return table;
}

// Relies on the row "other" being last: a row added after it would become the fallback.
const ImportAssistant& otherAssistant() { return importAssistants().back(); }

// The match is exact and minds case, so "Claude" gives the fallback while "claude" finds its row.
const ImportAssistant& assistantFor(const QString& id) {
  for (const ImportAssistant& assistant : importAssistants())
    if (assistant.id == id) return assistant;
  return otherAssistant();
}

// An unknown word falls to the cautious side: willKeep() then asks for the user's confirmation
// before the fact is saved.
ImportCertainty parseCertainty(const QString& wire) {
  if (wire == QLatin1String("confirmed")) return ImportCertainty::confirmed;
  if (wire == QLatin1String("inferred")) return ImportCertainty::inferred;
  return ImportCertainty::uncertain;
}

namespace {

struct CategoryRow {
  ImportCategory category;
  const char* wire;
  const char* label;
};

// One row for each category, and the row order is the order of the review's groups. The array size
// must match the rows: a size too large would leave rows with null texts at the end. The row for
// other stays last because rowOf() falls back to it.
constexpr std::array<CategoryRow, 13> kCategories{{
    {ImportCategory::profile, "profile", "Personal profile"},
    {ImportCategory::people, "people", "Family, friends and relationships"},
    {ImportCategory::preferences, "preferences", "Preferences"},
    {ImportCategory::goals, "goals", "Goals and aspirations"},
    {ImportCategory::work, "work", "Professional life"},
    {ImportCategory::projects, "projects", "Projects"},
    {ImportCategory::routines, "routines", "Routines"},
    {ImportCategory::openLoops, "open_loops", "Pending tasks and open loops"},
    {ImportCategory::communication, "communication", "Communication"},
    {ImportCategory::lifestyle, "lifestyle", "Shopping, travel and lifestyle"},
    {ImportCategory::apps, "apps", "Apps and tools"},
    {ImportCategory::aiUse, "ai_use", "How you use AI"},
    {ImportCategory::other, "other", "Anything else"},
}};

const CategoryRow& rowOf(ImportCategory category) {
  for (const CategoryRow& row : kCategories)
    if (row.category == category) return row;
  return kCategories.back();
}

}  // namespace

const QList<ImportCategory>& importCategories() {
  static const QList<ImportCategory> all = [] {
    QList<ImportCategory> out;
    for (const CategoryRow& row : kCategories) out.append(row.category);
    return out;
  }();
  return all;
}

QString wireName(ImportCategory category) { return QString::fromLatin1(rowOf(category).wire); }

ImportCategory parseCategory(const QString& wire) {
  for (const CategoryRow& row : kCategories)
    if (wire == QLatin1String(row.wire)) return row.category;
  return ImportCategory::other;
}

QString categoryLabel(ImportCategory category) {
  return QString::fromLatin1(rowOf(category).label);
}

QString conflictLabel(ConflictChoice choice) {
  switch (choice) {
    case ConflictChoice::keepExisting:
      return QStringLiteral("Keep existing");
    case ConflictChoice::useImported:
      return QStringLiteral("Use imported");
    case ConflictChoice::keepBoth:
      return QStringLiteral("Keep both");
  }
  // Reached only by a value outside the enumerators. Without a default case, the compiler can warn
  // when a new choice is not handled.
  return QString();
}

QString conflictName(ConflictChoice choice) {
  switch (choice) {
    case ConflictChoice::keepExisting:
      return QStringLiteral("keepExisting");
    case ConflictChoice::useImported:
      return QStringLiteral("useImported");
    case ConflictChoice::keepBoth:
      return QStringLiteral("keepBoth");
  }
  return QString();
}

QString joinedParts(const QStringList& parts) {
  QStringList kept;
  for (const QString& part : parts)
    if (const QString trimmed = part.trimmed(); !trimmed.isEmpty()) kept.append(trimmed);
  return kept.join(QStringLiteral("\n\n"));
}

// Blank parts count too, with their newlines: parts of 10, 0 and 5 characters give 15 + 2 = 17.
// The sum is 64 bits wide and capped, so it cannot overflow the int returned.
int pastedLength(const QStringList& parts) {
  qint64 length = parts.isEmpty() ? 0 : parts.size() - 1;
  for (const QString& part : parts) length += part.size();
  return int(std::min<qint64>(length, std::numeric_limits<int>::max()));
}

// Must follow the same rules as joinedParts(), or the limits would be checked against another text
// than the one sent. For " ab ", a blank part and "c" it counts 2 + 1 characters and one
// two-character separator, 5 in all.
qsizetype joinedLength(const QStringList& parts) {
  qsizetype length = 0;
  qsizetype kept = 0;
  for (const QString& part : parts) {
    // The length of the part trimmed, as QString::trimmed counts blanks.
    qsizetype start = 0;
    qsizetype end = part.size();
    while (start < end && part.at(start).isSpace()) ++start;
    while (end > start && part.at(end - 1).isSpace()) --end;
    // A blank part adds neither characters nor a separator.
    if (end == start) continue;
    length += end - start;
    ++kept;
  }
  return kept == 0 ? 0 : length + 2 * (kept - 1);
}

bool canReadParts(const QStringList& parts) {
  // Needs only the sizes, so an oversized paste is refused before its characters are scanned for
  // blanks.
  if (pastedLength(parts) > kMaxImportChars) return false;
  const qsizetype joined = joinedLength(parts);
  // The upper limit is tested again because the joined text can be longer than the pasted one.
  // Parts of 100,000 and 99,999 characters without outer blanks are 200,000 as pasted but 200,001
  // once joined by a blank line.
  return joined >= kMinImportChars && joined <= kMaxImportChars;
}

QString keptStart(const QString& text, qint64 room) {
  if (text.size() <= room) return text;
  qsizetype keep = qsizetype(std::max<qint64>(room, 0));
  // A character outside the basic plane takes two units. With room for 3 and such a pair at
  // positions 2 and 3, the cut moves back and keeps 2.
  if (keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
  return text.left(keep);
}

// For an existing part its own size is taken off but the newlines stay counted; a new last part
// costs one newline more. With parts of 10 and 5 characters, part 0 may hold 200,001 - 6 = 199,995
// and a new part 200,001 - 17 = 199,984.
qint64 partRoom(const QStringList& parts, int index) {
  qint64 others = 0;
  if (index >= 0 && index < parts.size())
    others = qint64(pastedLength(parts)) - parts[index].size();
  else if (!parts.isEmpty())
    others = qint64(pastedLength(parts)) + 1;
  return kMaxKeptImportChars - others;
}

QString fittedPart(const QStringList& parts, int index, const QString& text) {
  return keptStart(text, partRoom(parts, index));
}

// Earlier parts win. With lengths 200,000, 5 and 3, the first leaves room 0, the second is kept
// but emptied, and the third is dropped because the room is then -1.
QStringList keptParts(QStringList parts) {
  qint64 room = kMaxKeptImportChars;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    // No room left even for the newline before this part: it goes, with the ones after it.
    if (room < 0) {
      parts.resize(i);
      break;
    }
    parts[i] = keptStart(parts[i], room);
    // The extra one pays for the newline before the next part.
    room -= parts[i].size() + 1;
  }
  return parts;
}

QString groupThousands(qint64 value) {
  const bool negative = value < 0;
  // The sign is set aside so that it does not count as a digit in the grouping.
  const QString digits = QString::number(negative ? -value : value);
  QString out;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits left are a multiple of three, but not at the front: 1234567
    // gets one with 6 digits left and one with 3.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.append(QLatin1Char(','));
    out.append(digits[i]);
  }
  return negative ? QLatin1Char('-') + out : out;
}
