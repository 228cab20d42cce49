/*
 * Finds the rows of a list to build when its thread changes. update compares the thread with the
 * state kept in seen_ and settles on a position `from`: the rows from there to the end are
 * replaced as one block, and those above it are updated singly by key. When no such split can be
 * made, rebuild takes the whole list from threadRows and only works out the positions the next
 * update needs. Both paths end by storing the new Seen, against which the next change is compared.
 */
#include "features/conversations/thread/thread_rows_sync.h"

#include <algorithm>

#include "features/browser/domain/browse_run.h"
#include "features/calls/domain/call_outcome.h"
#include "records/step_narration.h"

namespace {

// Past this many changed messages in one update, every row is built again.
constexpr qsizetype kMaxDifferences = 64;

bool isStep(const Message& m) { return m.role == MessageRole::activity; }

bool namesTask(const Message& m) { return isStep(m) && taskGoalOf(m.text, m.title).has_value(); }

// What the rows of one update are built with.
struct Build {
  const ThreadState& state;
  ThreadLayout layout;
  const std::optional<TaskSnapshot>& snapshot;
  const std::optional<PhoneCall>& liveCall;
  bool liveCard = false;
  bool active = false;
  ConversationStatus status = ConversationStatus::idle;
  qsizetype request = -1;
  qsizetype lastStep = -1;
};

ThreadRow messageRow(const Message& m, const ThreadState& state) {
  if (m.role == MessageRole::card && m.card)
    return {.kind = ThreadRow::Kind::card,
            .key = m.id,
            .message = m,
            .busy = state.resolving.contains(m.id)};
  if (m.role == MessageRole::assistant && isCallOutcome(m.title, m.text))
    return {.kind = ThreadRow::Kind::callResult, .key = m.id, .message = m};
  return {.kind = ThreadRow::Kind::message,
          .key = m.id,
          .message = m,
          .streaming = state.streamingId == m.id};
}

ThreadRow liveTaskRow() {
  return {.kind = ThreadRow::Kind::liveTask, .key = QString::fromLatin1(kLiveTaskKey)};
}

// The run of step lines around position i: [first, end).
std::pair<qsizetype, qsizetype> runAround(const MessageList& messages, qsizetype i) {
  // Position i itself is not tested, so callers pass a step. With steps at 3, 4 and 5, i = 4 gives
  // [3, 6).
  qsizetype first = i;
  while (first > 0 && isStep(messages[first - 1])) --first;
  qsizetype end = i + 1;
  while (end < messages.size() && isStep(messages[end])) ++end;
  return {first, end};
}

// Only the newest run, after the run's request, is still being added to.
ThreadRow stepsRow(const MessageList& messages, qsizetype first, qsizetype end, const Build& b) {
  // The run must hold at least one step, since its first message supplies the key. That key stays
  // the same while steps are added at the end, so the row can be updated in place.
  QList<Message> run;
  run.reserve(end - first);
  for (qsizetype i = first; i < end; ++i) run.push_back(messages[i]);
  // With the request at 4 and steps at 5 to 7, run [5, 8) is live while the thread is active. A
  // run [2, 4) is not, even if it holds the newest step, because it lies above the request.
  const bool live = b.active && b.lastStep >= first && b.lastStep < end && b.request < first;
  return {.kind = ThreadRow::Kind::steps,
          .key = run.first().id,
          .message = run.first(),
          .entries = timelineEntries(run, b.snapshot),
          .live = live,
          .waiting = live && b.status == ConversationStatus::waiting};
}

// The rows of the messages from position `from` on (the start of an item), the live task card's
// place among them and the row that closes the list; the runs of steps that name a task are
// noted.
QList<ThreadRow> rowsFrom(qsizetype from, const Build& b, std::vector<qsizetype>& taskRuns) {
  const MessageList& messages = b.state.messages;
  const qsizetype n = messages.size();
  QList<ThreadRow> rows;
  // When `from` is just below the request, the request's own row is kept and the loop never meets
  // it, so the card has to be added here.
  if (b.liveCard && b.request >= 0 && b.request == from - 1) rows.push_back(liveTaskRow());
  for (qsizetype i = from; i < n;) {
    const Message& m = messages[i];
    if (isStep(m)) {
      if (b.layout == ThreadLayout::group) {
        ++i;
        continue;
      }
      const qsizetype end = runAround(messages, i).second;
      for (qsizetype j = i; j < end; ++j)
        if (namesTask(messages[j])) {
          taskRuns.push_back(i);
          break;
        }
      rows.push_back(stepsRow(messages, i, end, b));
      i = end;
      continue;
    }
    rows.push_back(messageRow(m, b.state));
    if (b.liveCard && i == b.request) rows.push_back(liveTaskRow());
    ++i;
  }
  if (b.liveCard && b.request < 0) rows.push_back(liveTaskRow());
  // The working row and the live call share one key and exclude each other, so keys stay unique
  // and one can take the other's place.
  if (showsWorkingRow(b.state, b.layout))
    rows.push_back({.kind = ThreadRow::Kind::status,
                    .key = QString::fromLatin1(kThinkingKey),
                    .conversation = b.state.conversation});
  else if (b.liveCall)
    rows.push_back({.kind = ThreadRow::Kind::liveCall,
                    .key = QString::fromLatin1(kThinkingKey),
                    .call = b.liveCall});
  return rows;
}

qsizetype lastStepBefore(const MessageList& messages, qsizetype end) {
  for (qsizetype i = end - 1; i >= 0; --i)
    if (isStep(messages[i])) return i;
  return -1;
}

}  // namespace

void ThreadRowsSync::update(const ThreadState& state, ThreadLayout layout,
                            const std::optional<TaskSnapshot>& snapshot, bool hasRun,
                            const std::optional<PhoneCall>& liveCall) {
  lastBuilt_ = 0;
  const MessageList& now = state.messages;
  const bool chat = layout == ThreadLayout::chat;
  Seen next;
  next.messages = now;
  next.layout = layout;
  next.hasMore = state.hasMore;
  next.loadingOlder = state.loadingOlder;
  next.streamingId = state.streamingId;
  next.resolving = state.resolving;
  next.snapshot = snapshot;
  next.liveCard = hasRun && chat;
  next.status = state.conversation ? state.conversation->status : ConversationStatus::idle;
  next.active =
      next.status == ConversationStatus::working || next.status == ConversationStatus::waiting;
  // A group shows no steps and no live task card: nothing depends on the run there.
  next.request = chat ? runRequestIndex(now) : -1;

  // Without an earlier state there is nothing to compare, and the steps below find rows by key,
  // which duplicate keys would make ambiguous.
  if (!seen_ || seen_->layout != layout || !model_.uniqueKeys())
    return rebuild(state, std::move(next), snapshot, hasRun, liveCall);
  const Seen& was = *seen_;
  const std::optional<std::vector<qsizetype>> differences =
      now.differences(was.messages, kMaxDifferences);
  if (!differences) return rebuild(state, std::move(next), snapshot, hasRun, liveCall);

  // Rows are built again from `from` on. Before it, a message replaced by one of the same id and
  // kind only needs its own row.
  const qsizetype oldCount = was.messages.size();
  const qsizetype count = now.size();
  // Messages added or dropped at the end lie past the shorter length: going from 10 to 12 messages
  // with no other change starts the tail at 10.
  qsizetype from = std::min(oldCount, count);
  std::vector<qsizetype> touched;
  for (const qsizetype i : *differences) {
    const Message& before = was.messages[i];
    const Message& after = now[i];
    // Steps share a row and a new id means a new key, so neither can be patched alone. Stopping
    // here relies on ascending differences: later ones then fall in the tail.
    if (isStep(before) || isStep(after) || before.id != after.id) {
      from = i;
      break;
    }
    touched.push_back(i);
  }
  // The live task card moved or came or went: its place is built again.
  if ((next.liveCard || was.liveCard) &&
      (next.liveCard != was.liveCard || next.request != was.request)) {
    // Both the old and the new place must fall in the tail: a move from request 2 to 6 brings
    // `from` down to 3 at most. With a request of -1 the card is below the messages, which the
    // tail covers anyway.
    if (next.liveCard && next.request >= 0) from = std::min(from, next.request + 1);
    if (was.liveCard && was.request >= 0) from = std::min(from, was.request + 1);
  }
  // A step line that joins (or leaves) the run of steps before it changes that run's row.
  const bool inRun =
      (from < count && isStep(now[from])) || (from < oldCount && isStep(was.messages[from]));
  // Below `from` both lists agree on which messages are steps, so looking at the new one is
  // enough. With steps at 4 and 5 and a new one at 6, `from` moves from 6 to 4.
  if (inRun)
    while (from > 0 && isStep(now[from - 1])) --from;
  std::erase_if(touched, [from](qsizetype i) { return i >= from; });

  if (chat) {
    // The tail is searched first. If it has no step, the old position still holds when it lies
    // above `from`; otherwise the search goes on upwards from there.
    for (qsizetype i = count - 1; i >= from && next.lastStep < 0; --i)
      if (isStep(now[i])) next.lastStep = i;
    if (next.lastStep < 0)
      next.lastStep = was.lastStep < from ? was.lastStep : lastStepBefore(now, from);
  }

  // "Load earlier messages" first, so that the rows below keep their places.
  if (was.hasMore != next.hasMore || was.loadingOlder != next.loadingOlder) {
    QList<ThreadRow> head;
    if (next.hasMore)
      head.push_back({.kind = ThreadRow::Kind::loadOlder,
                      .key = QString::fromLatin1(kLoadOlderKey),
                      .loadingOlder = next.loadingOlder});
    lastBuilt_ += head.size();
    model_.replaceRows(0, was.hasMore ? 1 : 0, std::move(head));
  }
  int firstRow = next.hasMore ? 1 : 0;
  if (from > 0) {
    // The tail starts right after the row keyed by the message before it. If no row has that key,
    // the split cannot be placed and the whole list is built.
    firstRow = model_.indexOfKey(now[from - 1].id);
    if (firstRow < 0) return rebuild(state, std::move(next), snapshot, hasRun, liveCall);
    ++firstRow;
  }

  const Build build{.state = state,
                    .layout = layout,
                    .snapshot = snapshot,
                    .liveCall = liveCall,
                    .liveCard = next.liveCard,
                    .active = next.active,
                    .status = next.status,
                    .request = next.request,
                    .lastStep = next.lastStep};
  next.taskRuns = was.taskRuns;
  std::erase_if(next.taskRuns, [from](qsizetype i) { return i >= from; });
  QList<ThreadRow> tail = rowsFrom(from, build, next.taskRuns);
  lastBuilt_ += tail.size();
  // Replaces up to the end of the model, so the row that closes the list is settled anew on each
  // partial update.
  model_.replaceRows(firstRow, model_.rowCount() - firstRow, std::move(tail));

  // Rows above `from` that depend on what changed.
  if (was.streamingId != next.streamingId) {
    for (const auto& id : {was.streamingId, next.streamingId})
      if (id)
        if (const qsizetype i = now.indexOf(*id); i >= 0 && i < from) touched.push_back(i);
  }
  if (was.resolving != next.resolving) {
    // The ids found in just one of the two sets: going from {a, b} to {b, c}, those are a and c.
    for (const QString& id : (was.resolving - next.resolving) + (next.resolving - was.resolving))
      if (const qsizetype i = now.indexOf(id); i >= 0 && i < from) touched.push_back(i);
  }
  std::vector<qsizetype> runs;
  if (chat) {
    const bool liveness = was.active != next.active || was.status != next.status ||
                          was.request != next.request || was.lastStep != next.lastStep;
    // The live mark can leave one run and settle on another, so the runs of the old and the new
    // newest step are both built.
    if (liveness)
      for (const qsizetype i : {was.lastStep, next.lastStep})
        if (i >= 0 && i < from) runs.push_back(i);
    if (was.snapshot != next.snapshot)
      runs.insert(runs.end(), next.taskRuns.begin(), next.taskRuns.end());
  }
  for (const qsizetype i : touched) {
    if (isStep(now[i])) {
      if (chat) runs.push_back(i);
      continue;
    }
    ++lastBuilt_;
    model_.updateRow(messageRow(now[i], state));
  }
  // Sorted, so that several positions of one run build it once: for 3, 5, 5 in run [3, 6) the
  // first sets builtUpTo to 6 and the others are skipped.
  std::sort(runs.begin(), runs.end());
  qsizetype builtUpTo = -1;
  for (const qsizetype i : runs) {
    if (i >= from || i < builtUpTo) continue;
    const auto [first, end] = runAround(now, i);
    builtUpTo = end;
    ++lastBuilt_;
    model_.updateRow(stepsRow(now, first, end, build));
  }
  // Comes last, because `was` refers into seen_ and would change with it.
  seen_ = std::move(next);
}

// Expects `next` with an empty taskRuns, since the loop below only appends. update therefore calls
// this before it copies the old starts over.
void ThreadRowsSync::rebuild(const ThreadState& state, Seen next,
                             const std::optional<TaskSnapshot>& snapshot, bool hasRun,
                             const std::optional<PhoneCall>& liveCall) {
  QList<ThreadRow> rows = threadRows(state, next.layout, snapshot, hasRun, liveCall);
  lastBuilt_ = rows.size();
  model_.setRows(std::move(rows));
  const MessageList& messages = state.messages;
  if (next.layout == ThreadLayout::chat) {
    next.lastStep = lastStepBefore(messages, messages.size());
    for (qsizetype i = 0; i < messages.size();) {
      if (!isStep(messages[i])) {
        ++i;
        continue;
      }
      const qsizetype end = runAround(messages, i).second;
      for (qsizetype j = i; j < end; ++j)
        if (namesTask(messages[j])) {
          next.taskRuns.push_back(i);
          break;
        }
      i = end;
    }
  }
  seen_ = std::move(next);
}
