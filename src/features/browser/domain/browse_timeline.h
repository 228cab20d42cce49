#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <variant>

#include "records/browser_task.h"
#include "records/message.h"
#include "records/step_narration.h"

// A run of consecutive activity messages, in thread order; never empty.
struct StepsItem {
  QList<Message> messages;
  bool operator==(const StepsItem&) const = default;
};

// Any other message of a thread.
struct MessageItem {
  Message message;
  bool operator==(const MessageItem&) const = default;
};

// One row of a thread list.
using ThreadItem = std::variant<StepsItem, MessageItem>;

// One line of a step timeline; `error` marks a failed browser step.
struct TimelineEntry {
  Narration narration;
  bool error = false;
  bool operator==(const TimelineEntry&) const = default;
};

// Folds each run of activity messages into one block, keeping every message in
// order.
QList<ThreadItem> groupSteps(const QList<Message>& messages);
// The narrated lines of one block, with the browser task's own steps right
// after the line that started it; a sentence repeated on the same host
// collapses unless it reports a failure.
QList<TimelineEntry> timelineEntries(const QList<Message>& messages,
                                     const std::optional<TaskSnapshot>& snapshot);
// Whether a browsing line's goal (perhaps cut mid-word) is the start of a
// task's goal.
bool sameGoal(const QString& lineGoal, const QString& taskGoal);
// The host of the last entry that names one.
std::optional<QString> siteOfRun(const QList<TimelineEntry>& entries);
