/*
 * Turns a thread's state into the flat list of rows to draw, filtering messages by layout and
 * adding a row for older pages in front and a status row at the end when they apply.
 */
#include "features/conversations/presentation/widgets/thread_rows.h"

#include "features/conversations/presentation/providers/thread_provider.h"

QList<Message> shownMessages(const ThreadState& state, ThreadLayout layout) {
  QList<Message> shown;
  shown.reserve(state.messages.size());
  for (const Message& m : state.messages)
    if (layout == ThreadLayout::chat || m.role != MessageRole::activity) shown.push_back(m);
  return shown;
}

bool showsWorkingRow(const ThreadState& state, ThreadLayout layout) {
  if (layout != ThreadLayout::chat || !state.conversation) return false;
  const ConversationStatus status = state.conversation->status;
  if (status == ConversationStatus::idle || state.streamingId) return false;
  // A waiting conversation still counts as working unless one of its messages carries a question
  // card that is pending.
  if (status == ConversationStatus::waiting) {
    for (const Message& m : state.messages)
      if (m.card && m.card->kind == CardKind::question && m.card->status == CardStatus::pending)
        return false;
  }
  return true;
}

QList<ThreadRow> threadRows(const ThreadState& state, ThreadLayout layout) {
  QList<ThreadRow> rows;
  // Room for each message plus the load-older and status rows, so the list does not have to grow.
  rows.reserve(state.messages.size() + 2);
  if (state.hasMore)
    rows.push_back({.kind = ThreadRow::Kind::loadOlder,
                    .key = QString::fromLatin1(kLoadOlderKey),
                    .loadingOlder = state.loadingOlder});
  for (const Message& m : state.messages) {
    if (layout == ThreadLayout::group && m.role == MessageRole::activity) continue;
    // An empty streamingId equals no message id, so no row is marked as streaming then.
    rows.push_back({.kind = ThreadRow::Kind::message,
                    .key = m.id,
                    .message = m,
                    .streaming = state.streamingId == m.id});
  }
  if (showsWorkingRow(state, layout))
    rows.push_back({.kind = ThreadRow::Kind::status,
                    .key = QString::fromLatin1(kThinkingKey),
                    .conversation = state.conversation});
  return rows;
}
