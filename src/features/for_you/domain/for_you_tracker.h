#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "core/utils/json_types.h"
#include "features/for_you/domain/for_you_parts.h"

// The progress of something that unfolds over time (a delivery, a refund, a booking) on a card
// or one of its rows: an overall progress, a "now" line and steps, with hints on how to lay them
// out. Enum wires are the values' names, matched exactly.

enum class ForYouTone { good, attention, bad, muted, neutral };
enum class ForYouStepGlyph { check, alert, cross, clock, dot, spinner };
enum class ForYouRefOpen { mail, link, action };
enum class ForYouTrackerPart { bar, now, steps };
enum class ForYouBarStyle { segments, line, none };
QString wireName(ForYouTone tone);
QString wireName(ForYouStepGlyph glyph);
QString wireName(ForYouRefOpen open);
QString wireName(ForYouTrackerPart part);
QString wireName(ForYouBarStyle bar);
// The value named by the JSON text; neutral, dot or segments for anything else.
ForYouTone forYouToneOf(const Json& value);
ForYouStepGlyph forYouStepGlyphOf(const Json& value);
ForYouBarStyle forYouBarStyleOf(const Json& value);

struct ForYouProgress {
  int done = 0;   // 0 to total
  int total = 1;  // at least 1
  std::optional<QString> label;

  // None unless "total" is above 0.
  static std::optional<ForYouProgress> tryParse(const Json& value);
  bool operator==(const ForYouProgress&) const = default;
};

struct ForYouNow {
  QString text;
  ForYouTone tone = ForYouTone::neutral;
  std::optional<ForYouColorPair> color;

  static std::optional<ForYouNow> tryParse(const Json& value);
  bool operator==(const ForYouNow&) const = default;
};

// A link under a step: a whole action (label and action), an e-mail to open (open mail, mail), a
// web link (open link, url) or an action of the card by id (open action, actionId).
struct ForYouStepRef {
  QString label;
  std::optional<ForYouRefOpen> open;
  std::optional<ForYouRowMail> mail;
  std::optional<QString> url;
  std::optional<QString> actionId;
  std::optional<ForYouAction> action;

  // None for a reference that cannot be opened.
  static std::optional<ForYouStepRef> tryParse(const Json& value);
  bool operator==(const ForYouStepRef&) const = default;
};

struct ForYouStep {
  static constexpr int kMaxRefs = 4;

  QString id;
  QString title;
  ForYouStepGlyph glyph = ForYouStepGlyph::dot;
  ForYouTone tone = ForYouTone::neutral;
  std::optional<QString> when;
  std::optional<QString> line;
  std::optional<QString> tag;
  QList<ForYouStepRef> refs;  // at most kMaxRefs
  std::optional<ForYouIcon> art;
  std::optional<ForYouColorPair> color;

  static std::optional<ForYouStep> tryParse(const Json& value);
  // The step keeping only references that carry an action or do not open an e-mail, for where
  // e-mails cannot be opened in the app.
  ForYouStep withoutMailRefs() const;
  bool operator==(const ForYouStep&) const = default;
};

struct ForYouTrackerLayout {
  QList<ForYouTrackerPart> sections{ForYouTrackerPart::bar, ForYouTrackerPart::now,
                                    ForYouTrackerPart::steps};
  ForYouBarStyle bar = ForYouBarStyle::segments;
  int homeNowLines = 2;  // lines of the now text on the home carousel, 1 to 8
  int fullNowLines = 4;  // on the opened card
  std::optional<int> stepLines;

  // The default layout for anything that is not an object.
  static ForYouTrackerLayout parse(const Json& value);
  bool operator==(const ForYouTrackerLayout&) const = default;
};

struct ForYouTracker {
  static constexpr int kMaxHomeSteps = 1048576;

  std::optional<ForYouProgress> progress;
  std::optional<ForYouNow> now;
  int homeSteps = 0;  // how many steps the home carousel shows
  QList<ForYouStep> steps;
  ForYouTrackerLayout layout;

  // None for anything that is not an object, for "steps" that is not a list, and for a tracker
  // with neither a step nor a progress. Never throws.
  static std::optional<ForYouTracker> tryParse(const Json& value);
  // The first homeSteps steps.
  QList<ForYouStep> homeList() const;
  bool operator==(const ForYouTracker&) const = default;
};

// The action that stops tracking a row.
struct ForYouRowStop {
  QString id;
  QString label;
  std::optional<QString> about;

  static std::optional<ForYouRowStop> tryParse(const Json& value);
  bool operator==(const ForYouRowStop&) const = default;
};

// What a card row tracks, opened in the track sheet.
struct ForYouRowTrack {
  static constexpr int kMaxActions = 4;

  QString title;
  ForYouTracker tracker;
  std::optional<ForYouRowStop> stop;
  QList<ForYouAction> actions;  // at most kMaxActions

  // None unless an object whose "tracker" parses; an empty title takes the row's.
  static std::optional<ForYouRowTrack> tryParse(const Json& value, const QString& rowTitle);
  bool operator==(const ForYouRowTrack&) const = default;
};
