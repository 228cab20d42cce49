/*
 * Derives what the thread list shows from a thread's state, without changing that state.
 * threadRows filters the messages by layout, folds runs of steps into single items, locates the
 * message that started the browser run and then appends rows from top to bottom, with
 * showsWorkingRow choosing how the list closes. PendingCheckWatch is the one part with memory: it
 * keeps the last message list and its answer, so most of a long thread need not be read again.
 */
#include "features/conversations/thread/thread_rows.h"

#include "features/browser/domain/browse_run.h"
#include "features/calls/domain/call_outcome.h"
#include "features/conversations/presentation/providers/thread_provider.h"

QList<Message> shownMessages(const ThreadState& state, ThreadLayout layout) {
  QList<Message> shown;
  shown.reserve(state.messages.size());
  for (const Message& m : state.messages)
    if (layout == ThreadLayout::chat || m.role != MessageRole::activity) shown.push_back(m);
  return shown;
}

// The newest pointer refers into state.messages and is valid no longer than that list stays as it
// is.
ShownEnd shownEnd(const ThreadState& state, ThreadLayout layout) {
  ShownEnd end;
  const MessageList& messages = state.messages;
  // For user u1, assistant a1 and steps s1 and s2, a chat gives newest s2 with anchor a1, while a
  // group gives newest a1 with anchor u1.
  for (qsizetype i = messages.size() - 1; i >= 0; --i) {
    const Message& m = messages[i];
    const bool step = m.role == MessageRole::activity;
    if (!end.newest) {
      if (!step || layout == ThreadLayout::chat) end.newest = &m;
    } else if (!step) {
      end.anchor = m.id;
      break;
    }
  }
  return end;
}

namespace {

bool isCheck(const Message& m) { return m.card && m.card->kind == CardKind::humanCheck; }

}  // namespace

std::optional<QString> PendingCheckWatch::operator()(const MessageList& messages) {
  // Only a human-check card, before or after, can change the answer.
  bool again = !seen_;
  if (!again) {
    // When the lists cannot be compared this way the result is empty and the whole list is
    // searched.
    const std::optional<std::vector<qsizetype>> changed = messages.differences(*seen_, 16);
    again = !changed;
    for (qsizetype i = 0; !again && i < qsizetype(changed ? changed->size() : 0); ++i)
      again = isCheck(messages[(*changed)[i]]) || isCheck((*seen_)[(*changed)[i]]);
    // Messages beyond the old length have no earlier counterpart, so they are tested by
    // themselves.
    for (qsizetype i = seen_->size(); !again && i < messages.size(); ++i)
      again = isCheck(messages[i]);
    // Fewer messages than before: taken out or built anew.
    again = again || messages.size() < seen_->size();
  }
  // Stored even when the old answer stands, so the next call compares with this version.
  seen_ = messages;
  if (!again) return check_;
  check_.reset();
  for (qsizetype i = messages.size() - 1; i >= 0; --i)
    if (isCheck(messages[i])) {
      // The search stops at the newest check whatever its status: a pending c1 followed by a
      // settled c2 gives no answer.
      if (messages[i].card->status == CardStatus::pending) check_ = messages[i].id;
      break;
    }
  return check_;
}

bool showsWorkingRow(const ThreadState& state, ThreadLayout layout) {
  if (layout != ThreadLayout::chat || !state.conversation) return false;
  const ConversationStatus status = state.conversation->status;
  if (status == ConversationStatus::idle || state.streamingId) return false;
  // A pending question card already asks the user to act. Waiting for another reason keeps the
  // working row.
  if (status == ConversationStatus::waiting) {
    for (const Message& m : state.messages)
      if (m.card && m.card->kind == CardKind::question && m.card->status == CardStatus::pending)
        return false;
  }
  return true;
}

QList<ThreadRow> threadRows(const ThreadState& state, ThreadLayout layout,
                            const std::optional<TaskSnapshot>& snapshot, bool hasRun,
                            const std::optional<PhoneCall>& liveCall) {
  const QList<Message> shown = shownMessages(state, layout);
  const QList<ThreadItem> items = groupSteps(shown);
  // A thread without a conversation counts as idle, so none of its steps are live.
  const ConversationStatus status =
      state.conversation ? state.conversation->status : ConversationStatus::idle;
  const bool active =
      status == ConversationStatus::working || status == ConversationStatus::waiting;

  // The live card follows the message that started the run; -1 when no message did.
  const qsizetype request = runRequestIndex(shown);
  qsizetype liveCardAt = -1;
  qsizetype lastSteps = -1;
  // Folding shifts positions, so the request is matched by id: in u1, s1, s2, u2 the message u2
  // has index 3 among the messages but 2 among the items.
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (std::holds_alternative<StepsItem>(items[i])) {
      lastSteps = i;
    } else if (request >= 0 && std::get<MessageItem>(items[i]).message.id == shown[request].id) {
      liveCardAt = i;
    }
  }
  const bool liveCard = hasRun && layout == ThreadLayout::chat;

  QList<ThreadRow> rows;
  // Room for the three rows that stand for no message: load older, live task and the closing row.
  rows.reserve(items.size() + 3);
  if (state.hasMore)
    rows.push_back({.kind = ThreadRow::Kind::loadOlder,
                    .key = QString::fromLatin1(kLoadOlderKey),
                    .loadingOlder = state.loadingOlder});
  for (qsizetype i = 0; i < items.size(); ++i) {
    // In u1, steps, u2 with u2 as the request, lastSteps is 1 and liveCardAt is 2, so the block
    // belongs to earlier work and is not live. Without a request liveCardAt is -1 and the newest
    // block qualifies while the conversation is active.
    if (const auto* steps = std::get_if<StepsItem>(&items[i])) {
      // Only the newest block, after the run's request, is still being added to.
      const bool live = active && i == lastSteps && liveCardAt < i;
      // Keyed by its first step, the row keeps its identity as more steps join the block.
      rows.push_back({.kind = ThreadRow::Kind::steps,
                      .key = steps->messages.first().id,
                      .message = steps->messages.first(),
                      .entries = timelineEntries(steps->messages, snapshot),
                      .live = live,
                      .waiting = live && status == ConversationStatus::waiting});
    } else {
      const Message& m = std::get<MessageItem>(items[i]).message;
      // A message with the card role but no card data falls through to a plain message row.
      if (m.role == MessageRole::card && m.card) {
        rows.push_back({.kind = ThreadRow::Kind::card,
                        .key = m.id,
                        .message = m,
                        .busy = state.resolving.contains(m.id)});
      } else if (m.role == MessageRole::assistant && isCallOutcome(m.title, m.text)) {
        rows.push_back({.kind = ThreadRow::Kind::callResult, .key = m.id, .message = m});
      } else {
        rows.push_back({.kind = ThreadRow::Kind::message,
                        .key = m.id,
                        .message = m,
                        .streaming = state.streamingId == m.id});
      }
    }
    if (liveCard && i == liveCardAt)
      rows.push_back({.kind = ThreadRow::Kind::liveTask, .key = QString::fromLatin1(kLiveTaskKey)});
  }
  if (liveCard && liveCardAt < 0)
    rows.push_back({.kind = ThreadRow::Kind::liveTask, .key = QString::fromLatin1(kLiveTaskKey)});
  // Both closing rows use the same key, which is fine because at most one is added. Going from one
  // to the other is then a changed row for the list model, not a removal and an insertion.
  if (showsWorkingRow(state, layout))
    rows.push_back({.kind = ThreadRow::Kind::status,
                    .key = QString::fromLatin1(kThinkingKey),
                    .conversation = state.conversation});
  else if (liveCall)
    rows.push_back({.kind = ThreadRow::Kind::liveCall,
                    .key = QString::fromLatin1(kThinkingKey),
                    .call = liveCall});
  return rows;
}
