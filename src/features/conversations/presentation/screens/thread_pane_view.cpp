/*
 * Computes what a thread pane shows from its inputs and keeps no state of its own. threadPaneView
 * settles the body and the status first, then the parts that only the group layout has, then the
 * run with its live card and payment, and last the tail, which needs that run. The helpers accept
 * a thread whose conversation is not known yet. runKey ties a stop to one run: the pane stores the
 * key when it stops, and the view compares it with the key of the messages it draws.
 */
#include "features/conversations/presentation/screens/thread_pane_view.h"

#include "features/conversations/intents/being_handled_view.h"

namespace {

bool emailWaiting(const MessageList& messages) {
  for (const Message& m : messages)
    if (m.card && m.card->status == CardStatus::pending && m.card->email) return true;
  return false;
}

// Error and loading take the body only while there are no messages, so a failed or running reload
// leaves the messages already there on screen. With both set, the error wins.
ThreadBody bodyOf(const ThreadPaneInputs& in) {
  const ThreadState& state = in.thread;
  if (state.messages.isEmpty() && state.error) return ThreadBody::error;
  if (state.messages.isEmpty() && state.loading) return ThreadBody::loading;
  const bool handled = in.layout == ThreadLayout::group && in.tab == GroupTab::handled;
  return handled ? ThreadBody::handled : ThreadBody::list;
}

// The order is the priority: a send being changed comes before a waiting email, and both come
// before the layout's usual hint.
QString composerHint(const ThreadPaneInputs& in) {
  if (in.editing) return QStringLiteral("What should I change?");
  if (emailWaiting(in.thread.messages)) return QStringLiteral("Suggest a change to the email");
  if (in.layout == ThreadLayout::group) {
    const QString title = in.thread.conversation ? in.thread.conversation->displayTitle()
                                                 : QStringLiteral("this intent");
    return QStringLiteral("Talk inside ") + title + QStringLiteral("…");
  }
  return QStringLiteral("Continue this conversation…");
}

std::optional<QString> pageUrlOf(const ThreadPaneInputs& in) {
  if (in.liveFrame && !in.liveFrame->url.isEmpty()) return in.liveFrame->url;
  if (in.snapshot) {
    const auto& steps = in.snapshot->steps;
    // Walks back from the newest step to the first with a page: steps with the urls "/a", "/b" and
    // an empty one give "/b". The task's final url counts only when no step has one.
    for (auto it = steps.crbegin(); it != steps.crend(); ++it)
      if (it->url && !it->url->isEmpty()) return it->url;
    if (in.snapshot->task.finalUrl) return in.snapshot->task.finalUrl;
  }
  return std::nullopt;
}

}  // namespace

std::optional<QString> pendingCheck(const MessageList& messages) {
  for (qsizetype i = messages.size() - 1; i >= 0; --i) {
    const Message& m = messages[i];
    if (m.card && m.card->kind == CardKind::humanCheck)
      return m.card->status == CardStatus::pending ? std::optional(m.id) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<QString> runKey(const MessageList& messages) {
  const qsizetype i = runRequestIndex(messages);
  return i < 0 ? std::nullopt : std::optional(messages[i].id);
}

// An unknown conversation counts as idle, so End stays hidden and no frame is asked for before it
// has loaded.
ConversationStatus statusOf(const ThreadState& state) {
  return state.conversation ? state.conversation->status : ConversationStatus::idle;
}

ThreadTail threadTail(const ThreadState& state, const std::optional<BrowseRun>& run,
                      const std::optional<BrowserFrame>& liveFrame,
                      const std::optional<TaskSnapshot>& snapshot) {
  return ThreadTail{
      .status = statusOf(state),
      .activity = state.conversation ? state.conversation->activity.value_or(QString()) : QString(),
      .run = run ? std::optional(browseStateLabel(run->state)) : std::nullopt,
      .frameId = liveFrame ? std::optional(liveFrame->frameId) : std::nullopt,
      .steps = snapshot ? int(snapshot->steps.size()) : 0};
}

ThreadPaneView threadPaneView(const ThreadPaneInputs& in) {
  const ThreadState& state = in.thread;
  const ConversationStatus status = statusOf(state);
  ThreadPaneView view;
  view.body = bodyOf(in);
  view.revision = state.revision;
  view.conversation = state.conversation;
  view.endShown = state.conversation && status != ConversationStatus::idle;
  // In a chat these fields keep their defaults, so a change in them cannot make two chat views
  // differ.
  if (in.layout == ThreadLayout::group) {
    view.orbShown = state.conversation && state.conversation->isActive();
    view.handledMessages.reserve(state.messages.size());
    for (const Message& m : state.messages) view.handledMessages << m;
    view.resolving = state.resolving;
    view.pendingCards = int(pendingCards(view.handledMessages).size());
  }
  view.composerHint = composerHint(in);
  if (status == ConversationStatus::working)
    view.composerLine = QStringLiteral("Brivo keeps working even if you leave the app.");
  // Call mode is a chat's, and never while a pending send is being changed.
  view.callAllowed = in.layout == ThreadLayout::chat && !in.editing;

  // The first test is needed because two empty optionals compare equal: without it, a thread with
  // neither a stop nor a run would count as stopped.
  const bool stopped = in.stoppedRun && in.stoppedRun == runKey(state.messages);
  view.run = browseRunFor(state.conversation, in.liveFrame, state.messages, in.snapshot, stopped,
                          in.stopping);
  if (view.run) {
    LiveTaskCardInputs card = LiveTaskCardInputs::fromRun(*view.run);
    const std::optional<Message> paymentCard = runPaymentCard(state.messages);
    const std::optional<Message> pending = pendingRunPaymentCard(state.messages);
    // Once the run has a payment card, that card alone decides the payment shown. If it is no
    // longer pending, the payment is emptied, payable is false and payMessage stays unset,
    // whatever fromRun had filled in.
    if (paymentCard)
      card.payment = pending && pending->card ? pending->card->payment : std::nullopt;
    card.payable = pending.has_value();
    if (pending) view.payMessage = pending->id;
    view.liveCard = card;
  }
  view.tail = threadTail(state, view.run, in.liveFrame, in.snapshot);
  view.jumpShown = in.away && (view.body == ThreadBody::list || view.body == ThreadBody::handled);
  view.stalled = in.stalled;
  view.offline = in.offline;
  view.wantsLatestFrame = status != ConversationStatus::idle && !in.liveFrame;
  view.mentionsTask = mentionsTask(state.messages);
  view.pageUrl = pageUrlOf(in);
  return view;
}
