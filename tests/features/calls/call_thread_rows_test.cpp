/*
 * Checks how a thread's messages and a call that is under way become rows. thread() builds the
 * same three messages with a chosen status, threadRows() turns them into rows, and kinds() cuts
 * those down to their kinds so that a whole list can be compared at once.
 */
#include <gtest/gtest.h>

#include "features/conversations/presentation/providers/thread_provider.h"
#include "features/conversations/thread/thread_rows.h"

namespace {

Message message(const char* id, MessageRole role, std::optional<QString> title, QString text) {
  Message m;
  m.id = id;
  m.conversationId = "v1";
  m.role = role;
  m.title = std::move(title);
  m.text = std::move(text);
  return m;
}

ThreadState thread(ConversationStatus status) {
  ThreadState state;
  Conversation c;
  c.id = "v1";
  c.status = status;
  state.conversation = c;
  // All three carry the call title, so the title alone does not make a result row. m1 becomes one;
  // m2 stays a message because its text passes on what the other person said, and m3 because the
  // user wrote it.
  state.messages = MessageList{
      message("m1", MessageRole::assistant, QString("Call with Asha"), "She can come."),
      message("m2", MessageRole::assistant, QString("Call with Asha"), "Message from Asha: hi"),
      message("m3", MessageRole::user, QString("Call with Asha"), "Thanks"),
  };
  return state;
}

QList<ThreadRow::Kind> kinds(const QList<ThreadRow>& rows) {
  QList<ThreadRow::Kind> out;
  for (const ThreadRow& row : rows) out << row.kind;
  return out;
}

TEST(CallThreadRows, AnOutcomeIsAResultRowAndTheRunningCallTakesTheStatusPlace) {
  using K = ThreadRow::Kind;
  PhoneCall call;
  call.id = "c1";
  call.status = "ringing";
  const QList<ThreadRow> idle =
      threadRows(thread(ConversationStatus::idle), ThreadLayout::chat, std::nullopt, false, call);
  EXPECT_EQ(kinds(idle), (QList<K>{K::callResult, K::message, K::message, K::liveCall}));
  EXPECT_EQ(idle.last().call, call);
  // The call row uses the thinking row's key, so it takes that row's place in the list.
  EXPECT_EQ(idle.last().key, kThinkingKey);
  // While the working row shows, the call does not.
  const QList<ThreadRow> working = threadRows(thread(ConversationStatus::working),
                                              ThreadLayout::chat, std::nullopt, false, call);
  EXPECT_EQ(working.last().kind, K::status);
  // The group layout shows the call, as no working row is shown there.
  EXPECT_EQ(threadRows(thread(ConversationStatus::working), ThreadLayout::group, std::nullopt,
                       false, call)
                .last()
                .kind,
            K::liveCall);
  // Without a call the list ends with the last message.
  EXPECT_EQ(kinds(threadRows(thread(ConversationStatus::idle), ThreadLayout::chat)).last(),
            K::message);
}

}  // namespace
