#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime_guard.h"
#include "core/utils/one_shot.h"
#include "features/conversations/data/conversations_api.h"
#include "features/conversations/domain/conversation_events.h"
#include "features/location/presentation/message_location.h"
#include "records/conversation.h"
#include "records/message.h"
#include "records/message_list.h"

// One open conversation thread.
struct ThreadState {
  QString id;
  std::optional<Conversation> conversation;
  MessageList messages;      // oldest first
  bool loading = false;      // the first load has not finished
  std::exception_ptr error;  // the failure of the last refresh
  bool hasMore = false;      // the last page was full: older messages may exist
  bool loadingOlder = false;
  bool deleted = false;                // the conversation no longer exists
  QSet<QString> resolving;             // cards whose answer or hand-back is in flight
  std::optional<QString> streamingId;  // the assistant message being streamed
  // Raised on every change but a streamed message that only grew: list layouts follow it.
  qint64 revision = 0;

  const Message* messageById(const QString& messageId) const { return messages.find(messageId); }
  const Message* streaming() const;
  bool isWorking() const;
};

// What a stop the service refused tells the user.
inline constexpr auto kStopRefusedText = "Couldn't stop it. Try again.";

// Whether a thread speaks of a browser task: a card names one, or a step names a task's goal.
bool mentionsTask(const MessageList& messages);

// Loads a conversation's thread and pages back through it, applies its live events, sends the
// user's messages in the order they were made with an optimistic bubble, answers its cards and
// stops the assistant. Nothing that ends after the thread was disposed changes anything.
class ThreadNotifier final : public Notifier<ThreadState> {
  Q_OBJECT
 public:
  ThreadNotifier(Ref& ref, QString conversationId);
  ~ThreadNotifier() override;

  // Never fails: a missing conversation marks the thread deleted, other failures land in
  // `error`.
  QCoro::Task<> refresh();
  // Never fails: a failure only ends the load, so the user can try again.
  QCoro::Task<> loadOlder();
  // Lets go of the older pages loaded, once the thread holds more than kLetGoAbove messages and
  // nothing is loading or working: the newest page stays, and "Load earlier messages" brings the
  // rest back. For a reader back at the newest end.
  void letGoOfOlder();
  static constexpr int kLetGoAbove = 2 * ConversationsApi::kPageSize;
  // The live events of this conversation; one of another conversation changes nothing.
  void apply(const ConversationUpdated& event);
  void apply(const ConversationDeleted& event);
  void apply(const MessageStored& event);
  void apply(const MessageDelta& event);
  // Never fails: a failed post marks its bubble failed.
  QCoro::Task<> send(QString text, QList<MediaRef> media = {});
  // Sends what the transcript gives once it is there, in its turn among the other sends; keeps
  // the thread alive until done. Fails when the transcript fails, after the bubble went.
  QCoro::Task<> sendVoice(QCoro::Task<std::optional<QString>> transcript);
  // Posts a failed bubble again, with its client id.
  QCoro::Task<> retry(Message message);
  // Fails with the service's error once the card is no longer being resolved.
  QCoro::Task<> resolveCard(Message message, CardChoice choice,
                            std::optional<QString> answer = std::nullopt, bool save = false,
                            std::optional<QString> username = std::nullopt);
  // Gives the remote browser of a take-over card back to the assistant.
  QCoro::Task<> handBack(Message message);
  // Whether the service stopped the run; the live events report the new status.
  QCoro::Task<bool> stop();

 private:
  static ThreadState initialState(Ref& ref, const QString& conversationId);
  void set(ThreadState next, bool textOnly = false);
  QCoro::Task<> inTurn(QCoro::Task<std::optional<Message>> prepared,
                       std::optional<Conversation> remembered);
  QCoro::Task<std::optional<Message>> transcribed(QCoro::Task<std::optional<QString>> transcript,
                                                  Message bubble,
                                                  std::optional<Conversation> remembered);
  void dropBubble(const QString& bubbleId, const std::optional<Conversation>& remembered);
  QCoro::Task<> deliver(Message message, std::optional<Conversation> remembered);
  // The post of a thread that is gone: nothing to show it in.
  static QCoro::Task<> postUnseen(std::shared_ptr<ConversationsApi> api,
                                  std::shared_ptr<MessageLocation> location, QString id,
                                  Message message);
  // The message with this id changed, if it is still there.
  void replace(const QString& messageId, const std::function<Message(const Message&)>& change);
  std::shared_ptr<ConversationsApi> api() const;
  // A token that lapses when the thread is disposed (an expired one once it was).
  LifetimeGuard::Token alive() const {
    return lifetime_ ? lifetime_->token() : LifetimeGuard::Token();
  }

  Ref& ref_;
  QString id_;
  std::shared_ptr<Clock> clock_;
  // Complete once the newest send has started its post.
  std::shared_ptr<OneShot> turn_;
  // Gone once the thread is disposed: every step after a wait checks a token of it.
  std::optional<LifetimeGuard> lifetime_{std::in_place};
};

// What else follows once the service stored a message the user wrote (the push controller asks
// for notification permission then). Filled at start-up; nothing by default.
struct MessageSentHook {
  std::function<void(ProviderContainer&)> run;
};
extern const Provider<MessageSentHook> messageSentHookProvider;

// One thread per conversation id, dropped when nothing watches it.
extern const NotifierFamily<ThreadNotifier, QString> threadProvider;

// The thread's state, published only when its revision changes: list layouts rebuild on
// structural changes, not on every streamed piece.
class ThreadLayoutNotifier final : public Notifier<ThreadState> {
  Q_OBJECT
 public:
  ThreadLayoutNotifier(Ref& ref, const QString& conversationId);

 private:
  // The thread whose revisions this follows; compared only, never used.
  const ThreadNotifier* source_;
};

extern const NotifierFamily<ThreadLayoutNotifier, QString> threadLayoutProvider;

// The position a message carries: the last fix when at most 30 minutes old, else none (and the
// live location is asked to refresh itself).
std::optional<Json> hereForMessage(Ref& ref);
std::optional<Json> hereForMessage(MessageLocation& location);

// A fresh client id for a message the user sends, before the service stores it.
QString newClientId();
