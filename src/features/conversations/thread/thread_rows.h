#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "core/utils/shared_optional.h"
#include "features/browser/domain/browse_timeline.h"
#include "features/calls/domain/phone_call.h"
#include "records/conversation.h"
#include "records/message.h"
#include "records/message_list.h"

struct ThreadState;

enum class ThreadLayout { chat, group };

// One row of the thread list; its fields are everything the row is drawn from, so a row whose
// value is unchanged keeps its layout.
struct ThreadRow {
  enum class Kind { loadOlder, message, steps, liveTask, status, card, callResult, liveCall };

  Kind kind = Kind::message;
  // The message id (the first message's for a run of steps); "load-older", "live-task" and
  // "thinking" for the others.
  QString key;
  Message message;
  // A run of the assistant's steps: its narrated lines, whether the assistant still adds to it
  // and whether it waits for the user meanwhile.
  QList<TimelineEntry> entries;
  bool live = false;
  bool waiting = false;
  bool streaming = false;
  bool loadingOlder = false;
  // A card whose answer is on its way.
  bool busy = false;
  // The status row: the conversation whose working row is shown (shared by copies, as the
  // call below: a thread keeps every row twice, and these are large and rare).
  SharedOptional<Conversation> conversation;
  // The live-call row: the running call of the conversation.
  SharedOptional<PhoneCall> call;

  bool operator==(const ThreadRow&) const = default;
};

inline constexpr auto kLoadOlderKey = "load-older";
inline constexpr auto kThinkingKey = "thinking";
inline constexpr auto kLiveTaskKey = "live-task";

// The messages a layout shows: the group layout leaves the activity lines out.
QList<Message> shownMessages(const ThreadState& state, ThreadLayout layout);

// The newest message a layout shows, and the newest before it that is not a step line; found
// from the end, whatever the thread's length.
struct ShownEnd {
  const Message* newest = nullptr;
  std::optional<QString> anchor;
};
ShownEnd shownEnd(const ThreadState& state, ThreadLayout layout);

// The newest human-check card while it waits, followed from one version of a thread to the next:
// a new version is looked at only where it differs from the last one.
class PendingCheckWatch {
 public:
  std::optional<QString> operator()(const MessageList& messages);

 private:
  std::optional<MessageList> seen_;
  std::optional<QString> check_;
};

// Whether the assistant's working row closes the list: a chat with a known, active conversation
// whose reply is not streaming, unless it waits on a question card the user has to answer.
bool showsWorkingRow(const ThreadState& state, ThreadLayout layout);

// The list's rows, oldest first: "Load earlier messages" while older pages exist; a row per shown
// message, each run of activity lines folded into one row of steps (with the browser task's own
// steps from the snapshot); in a chat with a browser run, the live task card's place right after
// the message that started the run (at the end when none did); and the status row last when the
// working row shows, else the live-call row while the conversation's call runs. A message that
// reports a call's outcome is a call result row.
QList<ThreadRow> threadRows(const ThreadState& state, ThreadLayout layout,
                            const std::optional<TaskSnapshot>& snapshot = std::nullopt,
                            bool hasRun = false,
                            const std::optional<PhoneCall>& liveCall = std::nullopt);
