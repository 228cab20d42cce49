/*
 * Turns a thread's activity messages into the lines of a step timeline. groupSteps cuts the thread
 * into blocks, timelineEntries narrates the messages it is given and splices in the snapshot's
 * steps where sameGoal matches a line to the task, and siteOfRun reads the host from the finished
 * entries. Nothing is kept between calls, so the result depends on the arguments alone.
 */
#include "features/browser/domain/browse_timeline.h"

#include <QStringList>
#include <utility>

namespace {

// Lower case, ellipses and every other run of characters but a–z and 0–9 made
// one space.
QString normalised(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool gap = false;
  for (const QChar c : text.toLower()) {
    const bool keep = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    if (keep) {
      if (gap && !out.isEmpty()) out += u' ';
      out += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return out;
}

// Compares with the last entry only, so the same sentence may return after a different one. A
// success that repeats a failure just before it is dropped and the failure stays.
void add(QList<TimelineEntry>& entries, TimelineEntry entry) {
  if (!entries.isEmpty() && !entry.error && entries.back().narration.text == entry.narration.text &&
      entries.back().narration.host == entry.narration.host)
    return;
  entries.append(std::move(entry));
}

}  // namespace

QList<ThreadItem> groupSteps(const QList<Message>& messages) {
  QList<ThreadItem> items;
  StepsItem run;
  const auto close = [&] {
    // The exchange leaves run empty, so the next close adds nothing until another activity message
    // arrives.
    if (!run.messages.isEmpty()) items.append(std::exchange(run, StepsItem{}));
  };
  for (const Message& m : messages) {
    if (m.role == MessageRole::activity) {
      run.messages.append(m);
      continue;
    }
    close();
    items.append(MessageItem{m});
  }
  close();
  return items;
}

bool sameGoal(const QString& lineGoal, const QString& taskGoal) {
  QString line = normalised(lineGoal);
  const QString task = normalised(taskGoal);
  if (line.isEmpty() || task.isEmpty()) return false;
  // The last word may be cut, so it is dropped: "Book a table in Par…" becomes "book a table in",
  // which starts "book a table in paris". A single word is kept whole.
  if (const qsizetype space = line.lastIndexOf(u' '); space >= 0) line = line.left(space);
  return task.startsWith(line);
}

QList<TimelineEntry> timelineEntries(const QList<Message>& messages,
                                     const std::optional<TaskSnapshot>& snapshot) {
  QList<TimelineEntry> entries;
  for (const Message& m : messages) {
    add(entries, {narrateActivity(m.text, m.title), false});
    if (!snapshot) continue;
    const std::optional<QString> goal = taskGoalOf(m.text, m.title);
    if (!goal || !sameGoal(*goal, snapshot->task.goal)) continue;
    for (const TaskStep& step : snapshot->steps) {
      const auto told =
          narrateTaskStep(step.action, step.detail, step.narration, step.target, step.url);
      if (!told) continue;
      add(entries, {*told, step.error && !step.error->isEmpty()});
    }
  }
  return entries;
}

std::optional<QString> siteOfRun(const QList<TimelineEntry>& entries) {
  for (auto it = entries.crbegin(); it != entries.crend(); ++it)
    if (it->narration.host && !it->narration.host->isEmpty()) return it->narration.host;
  return std::nullopt;
}
