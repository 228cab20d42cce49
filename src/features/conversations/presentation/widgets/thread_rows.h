#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "features/conversations/domain/conversation.h"
#include "features/conversations/domain/message.h"

struct ThreadState;

enum class ThreadLayout { chat, group };

// One row of the thread list; its fields are everything the row is drawn from, so a row whose
// value is unchanged keeps its layout.
struct ThreadRow {
  enum class Kind { loadOlder, message, status };

  Kind kind = Kind::message;
  QString key;  // the message id; "load-older" and "thinking" for the other two
  Message message;
  bool streaming = false;
  bool loadingOlder = false;
  // The status row: the conversation whose working row is shown.
  std::optional<Conversation> conversation;

  bool operator==(const ThreadRow&) const = default;
};

inline constexpr auto kLoadOlderKey = "load-older";
inline constexpr auto kThinkingKey = "thinking";

// The messages a layout shows: the group layout leaves the activity lines out.
QList<Message> shownMessages(const ThreadState& state, ThreadLayout layout);

// Whether the assistant's working row closes the list: a chat with a known, active conversation
// whose reply is not streaming, unless it waits on a question card the user has to answer.
bool showsWorkingRow(const ThreadState& state, ThreadLayout layout);

// The list's rows, oldest first: "Load earlier messages" while older pages exist, a row per
// shown message, and the status row last when the working row shows.
QList<ThreadRow> threadRows(const ThreadState& state, ThreadLayout layout);
