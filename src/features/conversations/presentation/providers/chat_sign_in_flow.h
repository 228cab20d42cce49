#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime_guard.h"
#include "features/apps/domain/connected_apps.h"
#include "features/conversations/domain/chat_sign_in.h"

// The state of one in-chat sign-in sheet: what it sends, what it holds until the assistant asks
// for it, and when it closes. The sheet widget draws it. What the user types is passed through
// and never kept, but for a mobile number typed before the assistant asked for it.
class ChatSignInFlow : public QObject {
  Q_OBJECT
 public:
  // Long enough to read the done note.
  static constexpr std::chrono::milliseconds kCloseAfter{1600};
  static constexpr auto kBadNumber = "Enter a 10-digit mobile number.";
  static constexpr auto kAccountMissing = "Add the account you sign in with.";
  static constexpr auto kDidNotGoThrough = "That didn't go through. Try again.";

  // The thread's card answer (ThreadNotifier::resolveCard) and the task's sign-in request
  // (TasksApi::signIn).
  using Resolve = std::function<QCoro::Task<>(Message, CardChoice, std::optional<QString>, bool,
                                              std::optional<QString>)>;
  using SignIn = std::function<QCoro::Task<>(QString, QString, std::optional<QString>)>;
  // The id of the thread's browser task at the moment, if it has one.
  using CurrentTask = std::function<std::optional<QString>()>;

  ChatSignInFlow(std::shared_ptr<Clock> clock, Resolve resolve, SignIn signIn,
                 CurrentTask currentTask, bool early);
  // The flow of one conversation's sheet: it answers through the conversation's thread and signs
  // in on the conversation's browser task. The container outlives the flow.
  static ChatSignInFlow* forConversation(ProviderContainer& container,
                                         const QString& conversationId, bool early);

  bool early() const { return early_; }
  bool sending() const { return sending_; }
  bool done() const { return done_; }
  bool codeAsked() const { return codeAsked_; }
  bool usingKnownNumber() const { return usingKnownNumber_; }
  bool saveToVault() const { return saveToVault_; }
  void setSaveToVault(bool value);
  std::optional<SignInMethod> method() const { return method_; }
  std::optional<QString> heldPhone() const { return heldPhone_; }
  std::optional<QString> error() const { return error_; }

  // Sends what the answer field holds for the ask; `message` is the question the sheet answers
  // now (none when there is none yet). Answers whether the field should be cleared.
  QCoro::Task<bool> send(SignInAsk ask, QString text, QString account,
                         std::optional<Message> message);
  // Starts a sign-in method on the thread's task; without a number for the known one.
  QCoro::Task<> choose(SignInMethod method, std::optional<QString> phone = std::nullopt);
  // An early sheet answers the phone question with the number it holds as soon as it comes.
  QCoro::Task<> signInMessageChanged(std::optional<Message> message);
  // Whether an early sheet closes by itself now.
  bool closesEarly(bool otherQuestionPending, bool taskEnded, int stepsTaken, bool signInPending,
                   bool fieldsEmpty) const;

 signals:
  void changed();
  void closeRequested();

 private:
  QCoro::Task<bool> answer(Message message, SignInAsk ask, QString text, QString account);

  std::shared_ptr<Clock> clock_;
  Resolve resolve_;
  SignIn signIn_;
  CurrentTask currentTask_;
  bool early_;
  bool sending_ = false;
  bool done_ = false;
  bool saveToVault_ = true;
  std::optional<QString> heldPhone_;
  std::optional<SignInMethod> method_;
  bool usingKnownNumber_ = false;
  bool codeAsked_ = false;
  std::optional<QString> error_;
  TimerHandle closeTimer_;
  LifetimeGuard lifetime_;
};
