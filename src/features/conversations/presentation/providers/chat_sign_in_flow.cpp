/*
 * Drives one sign-in sheet along two routes: typed text answers a question message through
 * resolve_, while a chosen method goes to the running browser task through signIn_. Both routes
 * raise sending_ and emit changed before they wait, and check the lifetime token before touching
 * members again. An early sheet can take a phone number before its question exists: the number is
 * held, sent to the task, and later sent as the answer when signInMessageChanged sees a phone
 * question.
 */
#include "features/conversations/presentation/providers/chat_sign_in_flow.h"

#include <stdexcept>

#include "core/di/core_providers.h"
#include "core/errors/settle.h"
#include "features/conversations/presentation/providers/thread_provider.h"
#include "features/tasks/data/tasks_api.h"
#include "features/tasks/presentation/providers/browser_task_provider.h"

ChatSignInFlow::ChatSignInFlow(std::shared_ptr<Clock> clock, Resolve resolve, SignIn signIn,
                               CurrentTask currentTask, bool early)
    : clock_(std::move(clock)),
      resolve_(std::move(resolve)),
      signIn_(std::move(signIn)),
      currentTask_(std::move(currentTask)),
      early_(early) {}

// The callbacks look up the thread, API and task anew on each call. They keep a copied id, since
// the caller's reference may be gone by then, and a plain pointer to the container. The flow is
// returned without a parent, so the caller owns it.
ChatSignInFlow* ChatSignInFlow::forConversation(ProviderContainer& container,
                                                const QString& conversationId, bool early) {
  ProviderContainer* c = &container;
  const QString id = conversationId;
  return new ChatSignInFlow(
      container.read(clockProvider),
      [c, id](Message m, CardChoice choice, std::optional<QString> answer, bool save,
              std::optional<QString> username) {
        return c->read(threadProvider(id))
            ->resolveCard(std::move(m), choice, std::move(answer), save, std::move(username));
      },
      [c](QString taskId, QString method, std::optional<QString> phone) {
        return c->read(tasksApiProvider)
            ->signIn(std::move(taskId), std::move(method), std::move(phone));
      },
      [c, id]() -> std::optional<QString> {
        const std::optional<TaskSnapshot> snapshot = c->readState(browserTaskProvider(id));
        return snapshot ? std::optional(snapshot->task.id) : std::nullopt;
      },
      early);
}

void ChatSignInFlow::setSaveToVault(bool value) {
  // A toggle during a request is dropped without a signal, so the shown choice stays as it was
  // when the request began.
  if (sending_) return;
  saveToVault_ = value;
  emit changed();
}

QCoro::Task<bool> ChatSignInFlow::send(SignInAsk ask, QString text, QString account,
                                       std::optional<Message> message) {
  QString typed = text.trimmed();
  // False tells the sheet to keep its field. Blank text and a second send during a request end
  // here without an error line.
  if (typed.isEmpty() || sending_) co_return false;
  if (ask == SignInAsk::phone) {
    const auto digits = mobileDigits(typed);
    if (!digits) {
      error_ = QString::fromUtf8(kBadNumber);
      emit changed();
      co_return false;
    }
    // From here on the digits replace the typed text, so the held number and the request carry the
    // same form.
    typed = *digits;
  }
  // An account name is required only for a password that will be saved, on a card that has a site
  // and asks for the name. With saving off, the password goes through without one.
  if (ask == SignInAsk::password && saveToVault_ && message && message->card &&
      message->card->site && message->card->askUsername && account.trimmed().isEmpty()) {
    error_ = QString::fromUtf8(kAccountMissing);
    emit changed();
    co_return false;
  }
  if (message) co_return co_await answer(*message, ask, typed, account);
  if (early_ && ask == SignInAsk::phone) {
    // Held before the request starts, so a failure in choose still leaves the number ready for the
    // assistant's question. The result is true either way, which clears the field.
    heldPhone_ = typed;
    emit changed();
    co_await choose(SignInMethod::phone, typed);
    co_return true;
  }
  co_return false;
}

QCoro::Task<> ChatSignInFlow::choose(SignInMethod method, std::optional<QString> phone) {
  const auto alive = lifetime_.token();
  const std::optional<QString> taskId = currentTask_ ? currentTask_() : std::nullopt;
  sending_ = true;
  error_.reset();
  emit changed();
  std::exception_ptr failure;
  // A missing task takes the same path as a failed request, so sending_ is lowered in one place.
  if (!taskId) {
    failure = std::make_exception_ptr(std::runtime_error("no browser task"));
  } else {
    auto request = [&] { return signIn_(*taskId, wireName(method), phone); };
    const auto outcome = co_await settle(request);
    failure = outcome.error;
  }
  // The flow may be destroyed during the wait; after that no member may be read or written.
  if (!alive) co_return;
  sending_ = false;
  if (failure) {
    // A held number stays: it answers the phone question when the assistant asks it.
    if (!heldPhone_) error_ = QString::fromUtf8(kDidNotGoThrough);
  } else {
    method_ = method;
    // True only for the phone method without a number: choose(phone) sets it, while choose(phone,
    // typed) clears it.
    usingKnownNumber_ = method == SignInMethod::phone && !phone;
  }
  emit changed();
}

QCoro::Task<> ChatSignInFlow::signInMessageChanged(std::optional<Message> message) {
  if (!early_ || !heldPhone_ || sending_ || !message || !message->card) co_return;
  if (signInAskOf(*message->card) != SignInAsk::phone) co_return;
  co_await answer(*message, SignInAsk::phone, *heldPhone_, QString());
}

QCoro::Task<bool> ChatSignInFlow::answer(Message message, SignInAsk ask, QString text,
                                         QString account) {
  const auto alive = lifetime_.token();
  sending_ = true;
  error_.reset();
  emit changed();
  // saveToVault_ starts as true, so the ask and the card's site are checked too: a phone answer is
  // sent with save false. This is worked out before the request moves the message away.
  const bool save =
      saveToVault_ && ask == SignInAsk::password && message.card && message.card->site.has_value();
  const QString user = account.trimmed();
  const std::optional<QString> username = user.isEmpty() ? std::nullopt : std::optional(user);
  auto request = [&] {
    return resolve_(std::move(message), CardChoice::answer, text, save, username);
  };
  const auto [failure] = co_await settle(request);
  if (!alive) co_return false;
  sending_ = false;
  // Dropped on success and failure alike, so signInMessageChanged does not send the same number
  // again.
  heldPhone_.reset();
  if (failure) {
    // The reason stays out of the line: nothing of what was typed may reach the screen twice.
    error_ = QString::fromUtf8(kDidNotGoThrough);
    emit changed();
    co_return false;
  }
  // An early phone answer leads to the code step instead of ending the sheet: codeAsked_ becomes
  // true and done_ stays false. Any other successful answer sets done_ and asks for closing after
  // 1600 ms.
  codeAsked_ = early_ && ask == SignInAsk::phone;
  done_ = !codeAsked_;
  if (done_) closeTimer_ = clock_->singleShot(kCloseAfter, [this] { emit closeRequested(); });
  emit changed();
  co_return true;
}

// A finished sheet is left to its own timer. Another question or an ended task closes an early
// sheet even with text in its fields. Otherwise three steps keep it open, and the fourth closes it
// if no sign-in is pending, the fields are empty and nothing is being sent.
bool ChatSignInFlow::closesEarly(bool otherQuestionPending, bool taskEnded, int stepsTaken,
                                 bool signInPending, bool fieldsEmpty) const {
  if (!early_ || done_) return false;
  if (otherQuestionPending || taskEnded) return true;
  return stepsTaken > 3 && !signInPending && fieldsEmpty && !sending_;
}
