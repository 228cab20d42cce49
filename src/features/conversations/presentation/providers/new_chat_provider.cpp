/*
 * Holds the first message of a conversation until the service has created that conversation. start
 * and startVoice put an optimistic message into the state, and they and retry all end in deliver,
 * which posts it and gives the new conversation's id, or none when the post fails. Work that
 * resumes after a wait compares its message id with the one in the state before writing, so a
 * newer start or a clear is not overwritten.
 */
#include "features/conversations/presentation/providers/new_chat_provider.h"

#include <QUuid>

#include "core/di/core_providers.h"
#include "core/errors/settle.h"
#include "core/utils/clock.h"
#include "features/conversations/presentation/providers/conversations_providers.h"
#include "features/conversations/presentation/providers/thread_provider.h"

NewChatNotifier::NewChatNotifier(Ref& ref) : ref_(ref) {}

bool NewChatNotifier::busy() const {
  const std::optional<Message>& m = state().message;
  return m && (m->delivery == Delivery::sending || m->delivery == Delivery::transcribing);
}

QCoro::Task<std::optional<QString>> NewChatNotifier::start(QString text, QList<MediaRef> media,
                                                           std::optional<QString> pillId) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) co_return std::nullopt;
  const Message message =
      Message::optimistic(newClientId(), QString(), trimmed, ref_.read(clockProvider)->now(),
                          Delivery::sending, std::move(media));
  // Kept beside the message rather than passed on, so that a retry after a failure sends the same
  // pill.
  pillId_ = std::move(pillId);
  setState({message});
  co_return co_await deliver(message);
}

QCoro::Task<std::optional<QString>> NewChatNotifier::startVoice(
    QCoro::Task<std::optional<QString>> transcript) {
  // The notifier stays while the words are on their way, even when home is left meanwhile.
  const Subscription hold = ref_.container().keep(newChatProvider);
  // Tells after the wait whether this notifier still exists; its members may be touched only if
  // so.
  const auto alive = lifetime_.token();
  const Message bubble = Message::optimistic(
      newClientId(), QString(), QString(), ref_.read(clockProvider)->now(), Delivery::transcribing);
  setState({bubble});
  auto [words, failure] = co_await settle(std::move(transcript));
  if (!alive) co_return std::nullopt;
  // If bubble A was replaced by B during transcription, the ids differ: A's words are dropped and
  // B stays.
  const bool stillOurs = state().message && state().message->id == bubble.id;
  if (failure) {
    // Left as it was, the message would read "transcribing" and keep the composer off for good.
    if (stillOurs) setState({});
    std::rethrow_exception(failure);
  }
  if (!stillOurs) co_return std::nullopt;
  if (!*words) {
    setState({});
    co_return std::nullopt;
  }
  Message sending = bubble.withText(**words);
  sending.delivery = Delivery::sending;
  // Spoken words come from no pill; one left by an earlier start would otherwise be posted with
  // them.
  pillId_.reset();
  setState({sending});
  co_return co_await deliver(sending);
}

QCoro::Task<std::optional<QString>> NewChatNotifier::retry() {
  const std::optional<Message>& held = state().message;
  if (!held || held->delivery != Delivery::failed) co_return std::nullopt;
  // A copy is needed here, because held refers into the state that the next line replaces.
  const Message sending = held->withDelivery(Delivery::sending);
  setState({sending});
  co_return co_await deliver(sending);
}

void NewChatNotifier::clear() {
  pillId_.reset();
  setState({});
}

QCoro::Task<std::optional<QString>> NewChatNotifier::deliver(Message message) {
  const auto alive = lifetime_.token();
  // Everything the steps after the post need is taken now: the home screen, and this notifier
  // with it, may go while the post is under way.
  ProviderContainer& container = ref_.container();
  auto api = ref_.read(conversationsApiProvider);
  auto seeds = ref_.read(threadSeedsProvider);
  auto conversations = ref_.read(conversationsProvider);
  auto hook = ref_.read(messageSentHookProvider);
  const std::optional<Json> at = hereForMessage(ref_);
  QStringList mediaIds;
  for (const MediaRef& m : message.media) mediaIds << m.id;
  // Copied before the wait, since a new start or a clear may change the member meanwhile.
  const std::optional<QString> pillId = pillId_;

  auto post = [&]() -> QCoro::Task<std::pair<Conversation, Message>> {
    // Thrown inside the coroutine, this comes out of settle as a failure and marks the message
    // failed.
    if (!message.clientId) throw std::runtime_error("a first message without a client id");
    co_return co_await api->chat(message.text, *message.clientId, at, mediaIds, pillId);
  };
  const auto [created, failure] = co_await settle(post);
  if (!failure) {
    const auto& [conversation, stored] = *created;
    // Must happen before the id is returned: the caller then opens the thread, whose initial state
    // takes this seed. These steps use only the locals taken above, so they also work when the
    // notifier is gone.
    seeds->put(conversation.id, ThreadSeed{conversation, {stored}});
    conversations->upsert(conversation);
    if (hook->run) hook->run(container);
    co_return conversation.id;
  }
  // The failed message is the report: home shows it with its retry.
  if (alive && state().message && state().message->id == message.id)
    setState({message.withDelivery(Delivery::failed)});
  co_return std::nullopt;
}

const NotifierProvider<NewChatNotifier> newChatProvider(
    [](Ref& ref) { return std::make_shared<NewChatNotifier>(ref); }, Lifetime::whileWatched);
