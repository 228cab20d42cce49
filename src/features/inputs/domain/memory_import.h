#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One assistant the user may bring context over from. Its id is also the `source` sent to the
// service and the assistant kept with a draft.
struct ImportAssistant {
  QString id;
  QString name;
  std::optional<QString> webUrl;     // its web chat page
  std::optional<QString> logoAsset;  // its logo among the application's pictures
  std::optional<QString> appId;      // its own app, on platforms that have one
  std::optional<QString> appLink;    // the link that opens that app

  bool operator==(const ImportAssistant& other) const { return id == other.id; }
};

size_t qHash(const ImportAssistant& assistant, size_t seed = 0);

// Every assistant, in the order of the picker's grid; "Other AI" last.
const QList<ImportAssistant>& importAssistants();
// The row with this id; anything else is "Other AI", the fallback.
const ImportAssistant& assistantFor(const QString& id);
const ImportAssistant& otherAssistant();

// How sure the other assistant was of a fact.
enum class ImportCertainty { confirmed, inferred, uncertain };
// The wire text is the name; anything else is uncertain.
ImportCertainty parseCertainty(const QString& wire);

// The area a fact belongs to, in the order the review groups them.
enum class ImportCategory {
  profile,
  people,
  preferences,
  goals,
  work,
  projects,
  routines,
  openLoops,
  communication,
  lifestyle,
  apps,
  aiUse,
  other,
};
const QList<ImportCategory>& importCategories();
// "open_loops" for openLoops; anything unknown parses as other.
QString wireName(ImportCategory category);
ImportCategory parseCategory(const QString& wire);
// "Pending tasks and open loops" and the like.
QString categoryLabel(ImportCategory category);

// What to do with an imported fact that contradicts a memory already held.
enum class ConflictChoice { keepExisting, useImported, keepBoth };
// "Keep existing", "Use imported", "Keep both".
QString conflictLabel(ConflictChoice choice);
// The value's name ("keepExisting"), as element keys spell it.
QString conflictName(ConflictChoice choice);

// The paste's limits.
inline constexpr int kMaxImportParts = 30;
inline constexpr int kMinImportChars = 30;
inline constexpr int kMaxImportChars = 200000;

// What a paste keeps, as pasted: one character past the limit at most. That is enough for the
// counter to show a paste that is too long (and for Continue to stay off), while a paste of any
// size costs no more memory, drawing or draft on disk than that.
inline constexpr int kMaxKeptImportChars = kMaxImportChars + 1;

// Every part trimmed, blank ones dropped, the rest joined by a blank line: the text reviewed.
QString joinedParts(const QStringList& parts);
// The length of joinedParts, counted without building it.
qsizetype joinedLength(const QStringList& parts);
// The length of every part as pasted (untrimmed), joined by one newline.
int pastedLength(const QStringList& parts);
// Whether the paste can be sent for review: 30 to 200,000 characters of joined text, and no more
// than 200,000 as pasted.
bool canReadParts(const QStringList& parts);
// How long part `index` of the parts (a new last part when `index` is their count) may be so that
// the paste keeps no more than kMaxKeptImportChars; below 0 when the others already keep more.
qint64 partRoom(const QStringList& parts, int index);
// The start of the text, at most `room` characters (none below 0), never ending in half a
// surrogate pair.
QString keptStart(const QString& text, qint64 room);
// The text to put in part `index` of the parts (a new last part when `index` is their count),
// cut at its end so that the paste keeps no more than kMaxKeptImportChars.
QString fittedPart(const QStringList& parts, int index, const QString& text);
// The parts cut from the end so that they keep no more than kMaxKeptImportChars.
QStringList keptParts(QStringList parts);
// 1234567 → "1,234,567".
QString groupThousands(qint64 value);
