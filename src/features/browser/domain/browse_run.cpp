/*
 * Derives the state of the current browsing run from the conversation, its messages, the live
 * frame and the task snapshot. It first finds the user message that began the run, then drops any
 * frame or snapshot that is older. From what is left it settles the state, then the narration, the
 * closing line and the title. The public functions come in pairs for two message containers and
 * share one template each. Nothing is stored between calls.
 */
#include "features/browser/domain/browse_run.h"

#include <QRegularExpression>

#include "features/browser/domain/browse_timeline.h"
#include "features/browser/domain/browser_approval.h"
#include "records/step_narration.h"

namespace {

// A frame or task this much older than the request belongs to an earlier run.
constexpr qint64 kRunSlackMs = 5000;

QString trimmedOr(const std::optional<QString>& text) { return text ? text->trimmed() : QString(); }

// A blank text from the service says nothing: shown, it would make "()" or an empty closing line.
std::optional<QString> unlessBlank(const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  return text;
}

template <class Messages>
bool answersCard(const Messages& messages, qsizetype i) {
  const Message& answer = messages[i];
  // Walks back from the answer to the nearest question card. An earlier user message in between
  // ends the search, since the card would then belong to that message.
  for (qsizetype j = i - 1; j >= 0; --j) {
    const Message& m = messages[j];
    if (m.role == MessageRole::user) return false;
    if (!m.card || m.card->kind != CardKind::question) continue;
    // A local answer is matched by the card still being pending, as the card does not hold its
    // text yet.
    if (answer.isLocal()) return m.card->status == CardStatus::pending;
    // Otherwise the card must hold this very answer. Both sides are trimmed, so "Yes " matches
    // "Yes".
    return m.card->status == CardStatus::answered &&
           trimmedOr(m.card->answer) == answer.text.trimmed();
  }
  return false;
}

bool before(const QDateTime& at, const QDateTime& requestedAt) {
  // Strictly more than the slack: a time 5000 ms before the request still belongs to the run, one
  // 5001 ms before it does not.
  return at.msecsTo(requestedAt) > kRunSlackMs;
}

template <class Messages>
qsizetype requestIndexIn(const Messages& messages) {
  // Searches from the newest message. A user message that only answers a question card is passed
  // over, so answering does not begin a new run.
  for (qsizetype i = messages.size() - 1; i >= 0; --i)
    if (messages[i].role == MessageRole::user && !answersCard(messages, i)) return i;
  return -1;
}

// Declared here because browseRunFor calls it ahead of its definition further down.
template <class Messages>
std::optional<BrowseRun> runOf(const std::optional<Conversation>& conversation,
                               const std::optional<BrowserFrame>& liveFrame,
                               const Messages& messages,
                               const std::optional<TaskSnapshot>& taskSnapshot, bool stopped,
                               bool stopping);

template <class Messages>
std::optional<Message> paymentCardIn(const Messages& messages) {
  const qsizetype i = requestIndexIn(messages);
  // Only messages after the request count, newest first. Without a request the index is -1 and the
  // whole list is searched.
  for (qsizetype j = messages.size() - 1; j > i; --j)
    if (messages[j].card && messages[j].card->kind == CardKind::payment) return messages[j];
  return std::nullopt;
}

template <class Messages>
std::optional<Message> pendingPaymentCardIn(const Messages& messages) {
  auto card = paymentCardIn(messages);
  // Looks at the newest payment card only: if that one is settled, an older pending card is not
  // returned.
  if (card && card->card->status == CardStatus::pending) return card;
  return std::nullopt;
}

}  // namespace

qsizetype runRequestIndex(const QList<Message>& messages) { return requestIndexIn(messages); }
qsizetype runRequestIndex(const MessageList& messages) { return requestIndexIn(messages); }

bool frameInRun(const std::optional<BrowserFrame>& frame,
                const std::optional<QDateTime>& requestedAt) {
  if (!frame) return false;
  // Without both times the age cannot be judged, and the frame is accepted.
  if (!frame->at || !requestedAt) return true;
  return !before(*frame->at, *requestedAt);
}

std::optional<BrowseRun> browseRunFor(const std::optional<Conversation>& conversation,
                                      const std::optional<BrowserFrame>& liveFrame,
                                      const QList<Message>& messages,
                                      const std::optional<TaskSnapshot>& snapshot, bool stopped,
                                      bool stopping) {
  return runOf(conversation, liveFrame, messages, snapshot, stopped, stopping);
}

std::optional<BrowseRun> browseRunFor(const std::optional<Conversation>& conversation,
                                      const std::optional<BrowserFrame>& liveFrame,
                                      const MessageList& messages,
                                      const std::optional<TaskSnapshot>& snapshot, bool stopped,
                                      bool stopping) {
  return runOf(conversation, liveFrame, messages, snapshot, stopped, stopping);
}

std::optional<Message> runPaymentCard(const QList<Message>& messages) {
  return paymentCardIn(messages);
}
std::optional<Message> runPaymentCard(const MessageList& messages) {
  return paymentCardIn(messages);
}
std::optional<Message> pendingRunPaymentCard(const QList<Message>& messages) {
  return pendingPaymentCardIn(messages);
}
std::optional<Message> pendingRunPaymentCard(const MessageList& messages) {
  return pendingPaymentCardIn(messages);
}

namespace {

template <class Messages>
std::optional<BrowseRun> runOf(const std::optional<Conversation>& conversation,
                               const std::optional<BrowserFrame>& liveFrame,
                               const Messages& messages,
                               const std::optional<TaskSnapshot>& taskSnapshot, bool stopped,
                               bool stopping) {
  // Static, so the pattern is compiled once rather than on each derivation.
  static const QRegularExpression failedLine(
      QStringLiteral("stopped because of an error|was interrupted"),
      QRegularExpression::CaseInsensitiveOption);
  if (!conversation) return std::nullopt;

  const qsizetype i = requestIndexIn(messages);
  const Message* request = i >= 0 ? &messages[i] : nullptr;
  // A request that is still local has no run yet, whatever frame or snapshot is at hand.
  if (request && request->isLocal()) return std::nullopt;
  const std::optional<QDateTime> requestedAt =
      request ? std::optional(request->createdAt) : std::nullopt;
  // The messages after the request (all of them without one), walked in place: a thread is long
  // and the run is derived on every change.
  const qsizetype after = i + 1;

  std::optional<TaskSnapshot> snapshot = taskSnapshot;
  // A task created before the request belongs to an earlier run. Dropping it here keeps its steps,
  // payment and summary out of everything below.
  if (snapshot && requestedAt && before(snapshot->task.createdAt, *requestedAt)) snapshot.reset();
  std::optional<BrowserFrame> frame = frameInRun(liveFrame, requestedAt) ? liveFrame : std::nullopt;
  // With no usable live frame, the last step that has a picture stands in for it. Its address
  // falls back to the task's final one, then to an empty string.
  if (!frame && snapshot)
    if (const std::optional<TaskStep> framed = snapshot->lastFramed()) {
      BrowserFrame f;
      f.frameId = *framed->frameId;
      f.url = framed->url.value_or(snapshot->task.finalUrl.value_or(QString()));
      f.at = framed->at;
      f.taskId = snapshot->task.id;
      f.step = framed->step;
      frame = f;
    }
  // Messages alone do not make a run; there must be a frame or a task.
  if (!frame && !snapshot) return std::nullopt;

  // The state to use if the run turns out to be over. A stop by the user outranks a failure line
  // among the system messages after the request.
  BrowseState ended = BrowseState::done;
  if (stopped) {
    ended = BrowseState::stopped;
  } else {
    for (qsizetype j = after; j < messages.size(); ++j)
      if (messages[j].role == MessageRole::system &&
          failedLine.match(messages[j].text).hasMatch()) {
        ended = BrowseState::failed;
        break;
      }
  }
  const ConversationStatus status = conversation->status;
  // Without a snapshot the conversation's status is the only source for the state.
  BrowseState state = status == ConversationStatus::waiting   ? BrowseState::waiting
                      : status == ConversationStatus::working ? BrowseState::working
                                                              : ended;
  if (snapshot) {
    // The task's own state takes over, with two corrections. A task still marked active in an idle
    // conversation has ended, and a failed task in a conversation that is not idle is shown as
    // waiting or working, because the conversation goes on.
    state = snapshot->task.state();
    if (isActive(state) && status == ConversationStatus::idle) state = ended;
    if (state == BrowseState::failed && status != ConversationStatus::idle)
      state = status == ConversationStatus::waiting ? BrowseState::waiting : BrowseState::working;
  }
  const Message* pending = nullptr;
  // Finds the newest pending card of this run; cards from before the request are ignored.
  for (qsizetype j = messages.size() - 1; j >= after && !pending; --j)
    if (messages[j].card && messages[j].card->status == CardStatus::pending) pending = &messages[j];
  // An open card in a waiting conversation outranks the task: even a task that is done shows as
  // waiting.
  if (status == ConversationStatus::waiting && pending) state = BrowseState::waiting;
  // A task may report done although the user stopped it; the stop is what is shown.
  if (stopped && state == BrowseState::done) state = BrowseState::stopped;
  // Comes last, so that it sees the corrected state. A run that is already over does not go back
  // to stopping.
  if (stopping && isActive(state)) state = BrowseState::stopping;

  BrowseRun run;
  run.state = state;
  run.frame = frame;
  run.requestedAt = requestedAt;

  if (state == BrowseState::waiting && pending) {
    const MessageCard& card = *pending->card;
    if (card.kind == CardKind::approval) {
      // The frame's address is passed along to help phrase the question. If no approval can be
      // made from the card, its title is used.
      const auto approval =
          browserApproval(card.action, frame ? std::optional(frame->url) : std::nullopt,
                          card.detail, card.taskId, card.title);
      run.narration = approval ? approval->question : card.title;
    } else {
      run.narration = card.title;
    }
  } else {
    const QString activity = trimmedOr(conversation->activity);
    // Narration goes from the most specific source to the least. First come the task's steps,
    // newest to oldest, until one can be told. Both the derived state and the task's own must be
    // active, so a finished task's last step is not told as if it were going on.
    if (isActive(state) && snapshot && isActive(snapshot->task.state()))
      for (auto it = snapshot->steps.crbegin(); it != snapshot->steps.crend(); ++it)
        if (const auto told =
                narrateTaskStep(it->action, it->detail, it->narration, it->target, it->url)) {
          run.narration = told->text;
          break;
        }
    // With a live task the conversation's activity text comes before the activity messages; in the
    // other cases it is tried only after them.
    if (!run.narration && isActive(state) && snapshot && !activity.isEmpty())
      run.narration = narrateStatus(activity);
    if (!run.narration) {
      // The timeline's last entry comes from its last line alone: an entry is only ever dropped
      // for repeating the sentence before it.
      for (qsizetype j = messages.size() - 1; j >= after; --j) {
        // Finds the newest activity message and tries that one alone; the break below ends the
        // search even if it gave no text.
        if (messages[j].role != MessageRole::activity) continue;
        const QList<TimelineEntry> entries = timelineEntries({messages[j]}, snapshot);
        if (!entries.isEmpty() && !entries.back().narration.text.isEmpty())
          run.narration = entries.back().narration.text;
        break;
      }
    }
    // Last resort, reached also by runs without a snapshot or no longer active.
    if (!run.narration && !activity.isEmpty()) run.narration = narrateStatus(activity);
  }

  // A closing line needs the task's own record, so a run known only from a frame has none.
  if (snapshot && isOver(state)) {
    const BrowserTask& task = snapshot->task;
    // Tested before failed and done, so the payment wording wins over the task's summary. An
    // amount of "12.50" gives "Stopped at the payment page (12.50). Paying is yours to do."; a
    // blank one falls back to the payment's total, and without either the brackets are left out.
    if (task.atPayment()) {
      std::optional<QString> amount = unlessBlank(task.amount);
      if (!amount && task.payment) amount = unlessBlank(task.payment->total);
      run.ending = QStringLiteral("Stopped at the payment page") +
                   (amount ? QStringLiteral(" (") + *amount + u')' : QString()) +
                   QStringLiteral(". Paying is yours to do.");
    } else if (state == BrowseState::failed) {
      // The summary is preferred and the error is used only when the summary is missing or blank.
      run.ending = unlessBlank(task.summary);
      if (!run.ending) run.ending = unlessBlank(task.error);
    } else if (state == BrowseState::done) {
      run.ending = unlessBlank(task.summary);
    }
  }

  // The request's own words come first, then the task's goal. If both are blank the title is left
  // unset.
  if (request && !request->text.trimmed().isEmpty())
    run.title = request->text.trimmed();
  else if (snapshot && !snapshot->task.goal.trimmed().isEmpty())
    run.title = snapshot->task.goal.trimmed();
  if (frame) run.host = hostOf(frame->url);
  // The snapshot's task id takes precedence over the frame's, which matters when a live frame and
  // a snapshot are both present.
  if (snapshot)
    run.taskId = snapshot->task.id;
  else if (frame)
    run.taskId = frame->taskId;
  if (snapshot) {
    // Payment details are handed out only once the run is over, while the elapsed time is copied
    // in every state.
    if (isOver(state)) run.payment = snapshot->task.payment;
    run.elapsed = snapshot->task.elapsed;
  }
  return run;
}

}  // namespace
