/*
 * Keeps the state of one conversation's thread in step with the service. Methods copy the state,
 * change the copy and hand it to set, which raises a revision number for all but pure text growth;
 * ThreadLayoutNotifier follows that number and so skips streamed text. A queued refresh loads the
 * thread after construction, the apply overloads fold in events, and new messages pass through
 * inTurn, which starts their posts in the order they were written. Coroutines that change the
 * state after a wait take a lifetime token first and check it before touching members again.
 */
#include "features/conversations/presentation/providers/thread_provider.h"

#include <QUuid>
#include <chrono>

#include "core/di/core_providers.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/utils/json.h"
#include "core/utils/log.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/conversations/domain/thread_reducer.h"
#include "features/conversations/presentation/providers/conversations_providers.h"
#include "features/location/presentation/message_location.h"
#include "features/tasks/data/tasks_api.h"
#include "records/step_narration.h"

namespace {

// An exception_ptr shows its type only when rethrown and caught. The pointer must not be null.
bool isNotFound(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    return e.status() == 404;
  } catch (const std::exception&) {
    return false;
  }
  return false;
}

// A full page is taken as a sign that more exist. If the history ends exactly at a page's end, one
// more load comes back empty and clears hasMore.
bool fullPage(const std::vector<Message>& page) {
  return page.size() >= size_t(ConversationsApi::kPageSize);
}

QStringList mediaIdsOf(const Message& message) {
  QStringList ids;
  for (const MediaRef& m : message.media) ids << m.id;
  return ids;
}

// What a hand-back leaves of a take-over card: answered "done", without what asked for more.
MessageCard handedBack(const MessageCard& card) {
  // Copied field by field, so a field added to MessageCard is lost on a hand-back until it is
  // added here too.
  MessageCard done;
  done.kind = card.kind;
  done.status = CardStatus::answered;
  done.title = card.title;
  done.detail = card.detail;
  done.options = card.options;
  done.answer = QStringLiteral("done");
  done.toolkit = card.toolkit;
  done.url = card.url;
  done.taskId = card.taskId;
  done.secret = card.secret;
  done.askUsername = card.askUsername;
  done.site = card.site;
  done.action = card.action;
  done.alwaysAllows = card.alwaysAllows;
  done.email = card.email;
  done.signature = card.signature;
  done.signatureImage = card.signatureImage;
  done.payment = card.payment;
  done.media = card.media;
  return done;
}

// Wraps a typed message, which needs no preparation, in the task type that inTurn expects, so text
// and voice share one queue.
QCoro::Task<std::optional<Message>> ready(Message message) { co_return message; }

}  // namespace

const Provider<MessageSentHook> messageSentHookProvider([](Ref&) { return MessageSentHook{}; });

const NotifierFamily<ThreadNotifier, QString> threadProvider([](Ref& ref, const QString& id) {
  return std::make_shared<ThreadNotifier>(ref, id);
});

const NotifierFamily<ThreadLayoutNotifier, QString> threadLayoutProvider([](Ref& ref,
                                                                            const QString& id) {
  return std::make_shared<ThreadLayoutNotifier>(ref, id);
});

std::optional<Json> hereForMessage(Ref& ref) {
  return hereForMessage(*ref.read(messageLocationProvider));
}

std::optional<Json> hereForMessage(MessageLocation& location) {
  std::optional<Json> fix = location.freshFix();
  // The refresh only helps a later message; this one goes out without a location instead of
  // waiting for it.
  if (!fix) location.refreshIfAllowed();
  return fix;
}

// The pointer leads into this state's message list, so it must not be kept beyond it. Null also
// when the streamed id is not in the list.
const Message* ThreadState::streaming() const {
  return streamingId ? messages.find(*streamingId) : nullptr;
}

bool ThreadState::isWorking() const {
  return conversation && conversation->status == ConversationStatus::working;
}

ThreadState ThreadNotifier::initialState(Ref& ref, const QString& conversationId) {
  // Another user's thread is another thread.
  ref.watchState(currentUidProvider);
  ThreadState s;
  s.id = conversationId;
  // A conversation just started from home left its first message here, so the thread shows at once
  // and skips the loading mark.
  if (std::optional<ThreadSeed> seed = ref.read(threadSeedsProvider)->take(conversationId)) {
    s.conversation = std::move(seed->conversation);
    s.messages = MessageList(std::move(seed->messages));
    return s;
  }
  s.loading = true;
  // The list is used only if it already exists; it lends the conversation's details until the
  // refresh brings them.
  if (auto* list = ref.container().existing(conversationsProvider))
    if (const ConversationList* held = list->state().valueOrNull())
      for (const Conversation& c : *held)
        if (c.id == conversationId) {
          s.conversation = c;
          break;
        }
  return s;
}

ThreadNotifier::ThreadNotifier(Ref& ref, QString conversationId)
    : Notifier(initialState(ref, conversationId)),
      ref_(ref),
      id_(std::move(conversationId)),
      clock_(ref.read(clockProvider)),
      turn_(std::make_shared<OneShot>()) {
  // The first turn starts out complete, as the first send has no predecessor; otherwise it would
  // wait forever.
  turn_->complete();
  // From here on the tokens read as dead and set does nothing, even if the object itself lives a
  // little longer.
  ref.onDispose([this] { lifetime_.reset(); });
  // Right after the build, seeded or not: whoever built the thread sees its first state first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The thread may be disposed of between the queuing and this call.
        if (lifetime_) detach(refresh(), "thread refresh");
      },
      Qt::QueuedConnection);
}

ThreadNotifier::~ThreadNotifier() = default;

std::shared_ptr<ConversationsApi> ThreadNotifier::api() const {
  return ref_.read(conversationsApiProvider);
}

void ThreadNotifier::set(ThreadState next, bool textOnly) {
  if (!lifetime_) return;
  // Counted from the current state, not from next, so a copy taken earlier cannot set the number
  // back. At revision 4 a structural change gives 5, while streamed text leaves 4.
  if (!textOnly) next.revision = state().revision + 1;
  setState(std::move(next));
}

void ThreadNotifier::replace(const QString& messageId,
                             const std::function<Message(const Message&)>& change) {
  // A message that has gone meanwhile is no error: nothing changes and the revision stays.
  const qsizetype at = state().messages.indexOf(messageId);
  if (at < 0) return;
  ThreadState s = state();
  s.messages = s.messages.replaced(at, change(s.messages.at(at)));
  set(std::move(s));
}

QCoro::Task<> ThreadNotifier::refresh() {
  const auto live = alive();
  auto api = this->api();
  const QString id = id_;
  // Both requests go out at once.
  auto conversationTask = settle(api->get(id));
  auto pageTask = settle(api->messages(id));
  // Waiting for one after the other costs no time, as both are already running. Both are awaited
  // even when the first fails.
  auto [conversation, conversationFailure] = co_await std::move(conversationTask);
  auto [page, pageFailure] = co_await std::move(pageTask);
  if (!live) co_return;
  // The conversation's failure goes first, so a 404 for it marks the thread deleted whatever
  // became of the page.
  const std::exception_ptr failure = conversationFailure ? conversationFailure : pageFailure;

  // Read only after the wait, so events and sends that came in meanwhile are kept; merge then adds
  // the page to them.
  ThreadState s = state();
  s.loading = false;
  if (failure) {
    if (isNotFound(failure))
      s.deleted = true;
    else
      s.error = failure;
    set(std::move(s));
    co_return;
  }
  s.conversation = conversation;
  s.messages = ThreadReducer::merge(s.messages, *page);
  s.error = nullptr;
  s.hasMore = fullPage(*page);
  set(std::move(s));
  if (auto* list = ref_.container().existing(conversationsProvider)) list->upsert(*conversation);
}

QCoro::Task<> ThreadNotifier::loadOlder() {
  const auto live = alive();
  const ThreadState& now = state();
  // Keeps a second call, say from further scrolling, from loading the same page twice.
  if (now.loadingOlder || !now.hasMore) co_return;
  // Unsent bubbles carry this device's clock and are unknown to the service, so the first stored
  // message marks where the older page ends.
  const auto oldest = std::find_if(now.messages.begin(), now.messages.end(),
                                   [](const Message& m) { return !m.isLocal(); });
  if (oldest == now.messages.end()) co_return;
  // Copied now, because oldest points into the state that is about to be replaced.
  const QDateTime before = oldest->createdAt;
  ThreadState loading = state();
  loading.loadingOlder = true;
  set(std::move(loading));

  auto api = this->api();
  // A failure only ends the load: the user may try again.
  const auto [page, failure] = co_await settle(api->messages(id_, before));
  if (!live) co_return;
  ThreadState s = state();
  s.loadingOlder = false;
  if (page) {
    s.messages = ThreadReducer::merge(s.messages, *page);
    s.hasMore = fullPage(*page);
  }
  set(std::move(s));
}

void ThreadNotifier::letGoOfOlder() {
  // A short thread, or one still loading or being answered, is left whole.
  const ThreadState& now = state();
  if (now.loading || now.loadingOlder || now.isWorking() || now.messages.size() <= kLetGoAbove)
    return;
  // Messages whose card is being answered, and the one being streamed, are named as ones to hold,
  // since later steps look them up by id.
  QSet<QString> held = now.resolving;
  if (now.streamingId) held.insert(*now.streamingId);
  auto kept = ThreadReducer::withoutOlder(now.messages, ConversationsApi::kPageSize, held);
  if (!kept) return;
  logLine(QStringLiteral("[thread] older messages let go: %1 of %2 kept")
              .arg(kept->size())
              .arg(now.messages.size()));
  ThreadState s = now;
  s.messages = std::move(*kept);
  // What was dropped is still on the service, so loadOlder must be allowed to fetch it again.
  s.hasMore = true;
  set(std::move(s));
}

void ThreadNotifier::apply(const ConversationUpdated& event) {
  // Either id can rule the event out, but an absent one does not: an event without both ids is
  // taken as meant for this thread.
  if (event.envelopeId && *event.envelopeId != id_) return;
  if (!event.conversation.id.isEmpty() && event.conversation.id != id_) return;
  ThreadState s = state();
  // An idle conversation streams nothing, so the mark goes even if the final stored message has
  // not arrived.
  if (event.conversation.status == ConversationStatus::idle) s.streamingId.reset();
  s.conversation = event.conversation;
  set(std::move(s));
}

void ThreadNotifier::apply(const ConversationDeleted& event) {
  if (event.conversationId != id_) return;
  ThreadState s = state();
  // The messages stay in the state; only the mark tells that the thread is gone.
  s.deleted = true;
  s.streamingId.reset();
  set(std::move(s));
}

void ThreadNotifier::apply(const MessageDelta& event) {
  const ThreadState& now = state();
  MessageList next = ThreadReducer::applyEvent(now.messages, event, id_, clock_->now());
  // An event that changes nothing must not raise the revision, or the layout would be rebuilt for
  // it.
  if (next.isSameAs(now.messages)) return;
  // Only the streamed message grew: its own view redraws, the layout stays.
  const bool textOnly = now.streamingId == event.messageId && next.size() == now.messages.size();
  ThreadState s = now;
  s.messages = std::move(next);
  s.streamingId = event.messageId;
  set(std::move(s), textOnly);
}

void ThreadNotifier::apply(const MessageStored& event) {
  const ThreadState& now = state();
  MessageList next = ThreadReducer::applyEvent(now.messages, event, id_);
  if (next.isSameAs(now.messages)) return;
  ThreadState s = now;
  s.messages = std::move(next);
  // Only an update of the streamed message ends the streaming; its creation event leaves the mark.
  if (!event.created && s.streamingId && event.message.id == *s.streamingId) s.streamingId.reset();
  set(std::move(s));
}

QCoro::Task<> ThreadNotifier::send(QString text, QList<MediaRef> media) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) co_return;
  Message bubble =
      Message::optimistic(newClientId(), id_, trimmed, clock_->now(), Delivery::sending, media);
  // Taken before the conversation is marked working, so that a failure can put the earlier status
  // back.
  const std::optional<Conversation> remembered = state().conversation;
  ThreadState s = state();
  s.messages = s.messages.appended(bubble);
  if (s.conversation) s.conversation = s.conversation->markedWorking();
  set(std::move(s));
  // The bubble reports a failed post; nothing else reaches the caller.
  co_await settle(inTurn(ready(std::move(bubble)), remembered));
}

QCoro::Task<> ThreadNotifier::sendVoice(QCoro::Task<std::optional<QString>> transcript) {
  // The thread stays while the transcript and the post are under way, even with no screen.
  Subscription hold = ref_.container().keep(threadProvider(id_));
  const Message bubble =
      Message::optimistic(newClientId(), id_, QString(), clock_->now(), Delivery::transcribing);
  const std::optional<Conversation> remembered = state().conversation;
  ThreadState s = state();
  s.messages = s.messages.appended(bubble);
  if (s.conversation) s.conversation = s.conversation->markedWorking();
  set(std::move(s));
  // Transcription runs while the turn is already taken, so words spoken first are posted before a
  // text typed later, however long they take. Unlike in send, a failure reaches the caller.
  co_await inTurn(transcribed(std::move(transcript), bubble, remembered), remembered);
}

QCoro::Task<std::optional<Message>> ThreadNotifier::transcribed(
    QCoro::Task<std::optional<QString>> transcript, Message bubble,
    std::optional<Conversation> remembered) {
  const auto live = alive();
  auto [transcribedText, failure] = co_await settle(std::move(transcript));
  if (failure) {
    if (live) dropBubble(bubble.id, remembered);
    std::rethrow_exception(failure);
  }
  // Two layers become one: no result, and a result without words, both mean there is nothing to
  // send.
  const std::optional<QString> text = transcribedText ? *transcribedText : std::nullopt;
  if (!live) {
    // The thread is gone; its turn still posts the words for the same user.
    if (!text) co_return std::nullopt;
    Message sending = bubble.withText(*text);
    sending.delivery = Delivery::sending;
    co_return sending;
  }
  if (!text) {
    dropBubble(bubble.id, remembered);
    co_return std::nullopt;
  }
  replace(bubble.id, [&text](const Message& m) {
    Message sending = m.withText(*text);
    sending.delivery = Delivery::sending;
    return sending;
  });
  // Looked up again because the bubble may have left the list during transcription; replace then
  // did nothing, and the turn passes without a post.
  const Message* ready = state().messageById(bubble.id);
  if (!ready) co_return std::nullopt;
  co_return *ready;
}

void ThreadNotifier::dropBubble(const QString& bubbleId,
                                const std::optional<Conversation>& remembered) {
  // Nothing to send, or the transcript failed: the bubble goes, and the conversation is as it
  // was unless it was already working.
  ThreadState s = state();
  // The index is searched for now, since messages may have been added or removed since the bubble
  // was appended.
  if (const qsizetype at = s.messages.indexOf(bubbleId); at >= 0)
    s.messages = s.messages.removed(at);
  if (remembered && remembered->status != ConversationStatus::working) s.conversation = remembered;
  set(std::move(s));
}

// Chains sends by one-shot signals: each waits for its predecessor's and completes its own once
// its post has started or been given up. Each way out after the wait must complete mine, or all
// later sends would hang.
QCoro::Task<> ThreadNotifier::inTurn(QCoro::Task<std::optional<Message>> prepared,
                                     std::optional<Conversation> remembered) {
  const auto live = alive();
  // What a post needs, taken now: a thread closed while its send waits still sends it, as long
  // as the user who wrote it is the one signed in.
  auto api = this->api();
  auto location = ref_.read(messageLocationProvider);
  auto user = ref_.read(currentUidProvider);
  const std::optional<QString> author = user->state();
  const QString id = id_;
  // Swapped before the first wait, so the order of calls fixes the order of posts. Send A takes
  // the completed signal and leaves S1; send B takes S1, leaves S2 and waits until A completes S1.
  std::shared_ptr<OneShot> previous = std::exchange(turn_, std::make_shared<OneShot>());
  std::shared_ptr<OneShot> mine = turn_;
  auto [prepared_, failure] = co_await settle(std::move(prepared));
  std::optional<Message> message = prepared_ ? std::move(*prepared_) : std::nullopt;
  // Waited for even when preparation failed: completing mine early would let the next send
  // overtake those before this one.
  co_await previous->wait();
  if (failure) {
    // No post in this turn; the next one still came after those before.
    mine->complete();
    std::rethrow_exception(failure);
  }
  if (!message) {
    mine->complete();
    co_return;
  }
  // The thread is gone and someone else is signed in, so posting now would send the words under
  // the wrong user.
  if (!live && user->state() != author) {
    mine->complete();
    co_return;
  }
  // Calling either coroutine starts it at once, so the request is under way before the turn is
  // passed on below.
  QCoro::Task<> delivery = live ? deliver(std::move(*message), std::move(remembered))
                                : postUnseen(api, location, id, std::move(*message));
  // The post has started: the next turn may start its own before this reply is in.
  mine->complete();
  co_await std::move(delivery);
}

// Works from its arguments alone, because the thread that queued the message may already be
// destroyed. The outcome is not reported.
QCoro::Task<> ThreadNotifier::postUnseen(std::shared_ptr<ConversationsApi> api,
                                         std::shared_ptr<MessageLocation> location, QString id,
                                         Message message) {
  // Nobody shows this thread any more; the service's copy, if any, shows on the next open.
  co_await settle(api->send(id, message.text, message.clientId.value_or(QString()),
                            hereForMessage(*location), mediaIdsOf(message)));
}

QCoro::Task<> ThreadNotifier::deliver(Message message, std::optional<Conversation> remembered) {
  const auto live = alive();
  auto post = [&] {
    return api()->send(id_, message.text, message.clientId.value_or(QString()),
                       hereForMessage(ref_), mediaIdsOf(message));
  };
  const auto [stored, failure] = co_await settle(post);
  if (!live) co_return;
  if (stored) {
    ThreadState s = state();
    // Upsert lets the stored message take its place in the list as it is now, after any events
    // that came during the post.
    s.messages = ThreadReducer::upsert(s.messages, *stored);
    set(std::move(s));
    if (const auto& after = ref_.read(messageSentHookProvider)->run) after(ref_.container());
    co_return;
  }
  // The failed bubble is the report.
  ThreadState s = state();
  // The bubble may have moved or gone during the wait, so its place is looked up again.
  if (const qsizetype i = s.messages.indexOf(message.id); i >= 0)
    s.messages = s.messages.replaced(i, s.messages.at(i).withDelivery(Delivery::failed));
  // Puts back the status from before the send, unless an earlier message had the conversation
  // working already.
  if (remembered && remembered->status != ConversationStatus::working) s.conversation = remembered;
  set(std::move(s));
}

QCoro::Task<> ThreadNotifier::retry(Message message) {
  // Only a failed message with a client id can go again; that same id is posted a second time.
  if (message.delivery != Delivery::failed || !message.clientId) co_return;
  replace(message.id, [](const Message& m) { return m.withDelivery(Delivery::sending); });
  message.delivery = Delivery::sending;
  // Goes straight to deliver, so a retry does not wait for sends that are still queued.
  co_await deliver(std::move(message), state().conversation);
}

QCoro::Task<> ThreadNotifier::resolveCard(Message message, CardChoice choice,
                                          std::optional<QString> answer, bool save,
                                          std::optional<QString> username) {
  const auto live = alive();
  const QString id = message.id;
  // One answer per card at a time: a second tap during the request returns without posting.
  if (state().resolving.contains(id)) co_return;
  ThreadState s = state();
  s.resolving.insert(id);
  set(std::move(s));

  auto answerCard = [&] { return api()->resolveCard(id, choice, answer, save, username); };
  const auto [updated, failure] = co_await settle(answerCard);
  if (!live) {
    // Even with the thread gone, the caller still learns that the answer did not get through.
    if (failure) std::rethrow_exception(failure);
    co_return;
  }
  if (updated) {
    ThreadState next = state();
    next.messages = ThreadReducer::upsert(next.messages, *updated);
    // The answer is what the conversation was waiting for. Any other status is left alone.
    if (next.conversation && next.conversation->status == ConversationStatus::waiting)
      next.conversation = next.conversation->markedWorking();
    set(std::move(next));
  }
  // Read again, since the block above may have replaced the state. The mark is cleared on success
  // and failure alike, so the card can be answered again after an error.
  ThreadState done = state();
  done.resolving.remove(id);
  set(std::move(done));
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> ThreadNotifier::handBack(Message message) {
  const auto live = alive();
  // The lambda below reads the card and its task id unchecked and relies on this test.
  if (!message.card || message.card->taskId.value_or(QString()).isEmpty()) co_return;
  const QString id = message.id;
  if (state().resolving.contains(id)) co_return;
  ThreadState s = state();
  s.resolving.insert(id);
  set(std::move(s));

  auto handOver = [&] { return ref_.read(tasksApiProvider)->handback(*message.card->taskId); };
  const auto [failure] = co_await settle(handOver);
  if (failure) {
    if (live) {
      ThreadState failed = state();
      failed.resolving.remove(id);
      set(std::move(failed));
    }
    // The resolving mark is cleared first, so the hand-back can be tried again.
    std::rethrow_exception(failure);
  }
  if (!live) co_return;
  ThreadState next = state();
  next.resolving.remove(id);
  // The hand-back returns no message, so the answered card is made here from the message passed
  // in.
  next.messages = ThreadReducer::upsert(next.messages, message.withCard(handedBack(*message.card)));
  if (next.conversation && next.conversation->status == ConversationStatus::waiting)
    next.conversation = next.conversation->markedWorking();
  set(std::move(next));
}

// Leaves the state alone: a later conversation event ends the working status. A failed request is
// passed on to the caller.
QCoro::Task<bool> ThreadNotifier::stop() {
  auto api = this->api();
  const bool stopped = co_await api->stop(id_);
  co_return stopped;
}

// Reading the thread's state first builds the thread, so the lookup for source_ on the next line
// finds it.
ThreadLayoutNotifier::ThreadLayoutNotifier(Ref& ref, const QString& conversationId)
    : Notifier(ref.read(threadProvider(conversationId))->state()),
      source_(ref.container().existing(threadProvider(conversationId))) {
  ref.listen(
      threadProvider(conversationId), [this, &ref, conversationId](const ThreadState& thread) {
        // A thread built anew (another user) starts its revisions over.
        const ThreadNotifier* current = ref.container().existing(threadProvider(conversationId));
        // Text-only changes stop here, so the text of a streaming message in this state can lag
        // behind the thread's own until the next structural change.
        if (thread.revision == state().revision && current == source_) return;
        source_ = current;
        setState(thread);
      });
}

// Either sign is enough: a card with a task id that is not empty, or an activity message in which
// taskGoalOf finds a goal.
bool mentionsTask(const MessageList& messages) {
  for (const Message& m : messages) {
    if (m.card && m.card->taskId && !m.card->taskId->isEmpty()) return true;
    if (m.role == MessageRole::activity && taskGoalOf(m.text, m.title)) return true;
  }
  return false;
}

// A fresh random UUID in its 36-character form, hyphens included.
QString newClientId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
