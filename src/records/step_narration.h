#pragma once

#include <QString>
#include <optional>

// A present-tense sentence about what the assistant does, the site it concerns and whether it
// tells a browser step.
struct Narration {
  QString text;
  std::optional<QString> host;
  bool step = false;

  // "Narration(" + text + " @ " + host + ")", the host part only when there is one.
  QString debugText() const;
  bool operator==(const Narration&) const = default;
};

// One activity line ("Label · detail", or a label with a separate title) told as a sentence.
Narration narrateActivity(const QString& line, const std::optional<QString>& title = std::nullopt);
// The sentence of an activity line without title.
QString narrateStatus(const QString& line);
// One task step told as a sentence; none for a finished step and for a step without action
// unless it asks for an approval.
std::optional<Narration> narrateTaskStep(const std::optional<QString>& action,
                                         const std::optional<QString>& detail,
                                         const std::optional<QString>& narration,
                                         const std::optional<QString>& target,
                                         const std::optional<QString>& url);
// The goal a browsing line names, or none (also when it names only a link).
std::optional<QString> taskGoalOf(const QString& line, const std::optional<QString>& title);

// The readable name of the site of a host or address: "www.goindigo.in" gives "IndiGo".
QString siteName(const QString& text);
// The host of an address (a scheme may be missing), without a leading "www.", "wwwN." or "m.".
std::optional<QString> hostOf(const QString& text);
// White space collapsed and the text cut at a word, ending in "…", when longer than max or when
// `cut` is asked for.
QString trimAtWord(const QString& text, qsizetype max = 110, bool cut = false);
