/*
 * Runs a browser app's sign-in as a task on the service and mirrors its progress in one
 * BrowserSignIn state. start() sends the request and, when the task has a conversation, follow()
 * subscribes to its snapshots and polls for newer ones. applySignInSnapshot() judges a snapshot
 * without side effects and apply() carries out the verdict. A question leaves a card in the state,
 * which submitCode() or answerApproval() answers before asking for news again. A done task leads
 * to confirm(), which looks for a matching saved session. Coroutines that touch the object after a
 * wait check the lifetime guard first.
 */
#include "features/apps/sign_in/browser_sign_in.h"

#include "core/analytics/analytics.h"
#include "core/analytics/connect_timing.h"
#include "core/analytics/product_events.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/utils/log.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/conversations/data/conversations_api.h"
#include "features/settings/data/settings_api.h"
#include "features/settings/presentation/providers/settings_lists.h"
#include "features/tasks/data/tasks_api.h"
#include "features/tasks/presentation/providers/browser_task_provider.h"

namespace {

constexpr auto kPassword = "password";
constexpr auto kCaptcha = "captcha";

// A debug line of the sign-in; an error text that repeats a secret has it blotted out.
void logFailure(const QString& what, const std::exception_ptr& error,
                const QString& secret = QString()) {
  QString text = errorText(error);
  // The check for an empty secret matters: QString::replace() with an empty search text would
  // insert the dots around every character.
  if (!secret.isEmpty()) text.replace(secret, QStringLiteral("•••"));
  logLine(QStringLiteral("[apps] browser sign-in: ") + what + QStringLiteral(" failed: ") + text);
}

// Waiting for a code or for the user does not count as ended: the task is still open on the
// service, and cancel() has to stop it.
bool ended(SignInStep step) { return step == SignInStep::done || step == SignInStep::failed; }

}  // namespace

// For the doubly optional fields the outer optional says whether to change and the inner one is
// the new value. A set outer with an empty inner therefore clears the field, while an empty outer
// keeps it.
BrowserSignIn BrowserSignIn::copyWith(const SignInChange& change) const {
  BrowserSignIn next = *this;
  if (change.step) next.step = *change.step;
  if (change.conversationId) next.conversationId = *change.conversationId;
  if (change.cardId) next.cardId = *change.cardId;
  if (change.question) next.question = *change.question;
  if (change.secret) next.secret = *change.secret;
  if (change.asksApproval) next.asksApproval = *change.asksApproval;
  if (change.narration) next.narration = *change.narration;
  if (change.busy) next.busy = *change.busy;
  next.error = change.error;
  return next;
}

std::optional<QString> BrowserSignIn::maskedPhone() const {
  if (!phone || phone->size() <= 3) return std::nullopt;
  return QStringLiteral("•••• ") + phone->right(4);
}

SignInSnapshotResult applySignInSnapshot(const BrowserApp& app, const BrowserSignIn& state,
                                         const SignInSnapshotInput& input,
                                         const TaskSnapshot& snapshot) {
  using Kind = SignInSnapshotResult::Kind;
  const BrowserTask& task = snapshot.task;
  // The conversation's newest task is not always the one this sign-in started.
  if (input.taskId && task.id != *input.taskId) return {};
  std::optional<QString> lastNarration;
  if (!snapshot.steps.isEmpty()) lastNarration = snapshot.steps.last().narration;
  switch (task.status) {
    // The task being done does not settle the sign-in, so the state goes back unchanged and
    // confirm() chooses the next step.
    case TaskStatus::done:
      return {Kind::confirm, state, {}};
    case TaskStatus::failed:
    case TaskStatus::cancelled:
    case TaskStatus::interrupted: {
      // The wire text is used twice: as an input to the failure message and as the result that
      // apply() reports to analytics.
      const QString status = taskStatusWire(task.status);
      return {Kind::ended,
              state.copyWith({.step = SignInStep::failed,
                              .busy = false,
                              .error = signInFailure(app, task.error, task.outcome, status)}),
              status};
    }
    case TaskStatus::waitingUser:
    case TaskStatus::waitingApproval:
      // The answer to this card is on its way: the service has not moved past it yet.
      if (task.cardId && task.cardId == input.lastAnsweredCard) return {};
      // The task's kind picks the step: "secret" asks for a code, while "approval" and anything
      // else need the user. For example, a waiting task of kind "approval" gives needsYou with
      // asksApproval set.
      return {Kind::update,
              state.copyWith({.step = task.kind == QLatin1String("secret") ? SignInStep::needsCode
                                                                           : SignInStep::needsYou,
                              .cardId = task.cardId,
                              .question = task.question,
                              .secret = task.secret,
                              .asksApproval = task.kind == QLatin1String("approval")}),
              {}};
    case TaskStatus::queued:
    case TaskStatus::running:
      // While a request is on its way or a confirmation runs, the holder has set its own step and
      // narration, and a late running snapshot must not overwrite them.
      if (state.busy || input.confirming) return {};
      // A snapshot whose last step has no narration, or that has no steps yet, keeps the text
      // already shown, such as the opening line from start().
      return {Kind::update,
              state.copyWith({.step = SignInStep::working,
                              .narration = lastNarration ? lastNarration : state.narration}),
              {}};
  }
  return {};
}

// ---------------------------------------------------------------------------------------------

BrowserSignInNotifier::BrowserSignInNotifier(Ref& ref, BrowserApp app)
    : ref_(ref), app_(std::move(app)), clock_(ref.read(clockProvider)) {
  (void)ref.watchState(currentUidProvider);
}

BrowserSignInNotifier::~BrowserSignInNotifier() {
  // A confirmation under way ends with the guard; following ends here.
  stopFollowing();
}

const NotifierFamily<BrowserSignInNotifier, QString> browserSignInProvider(
    [](Ref& ref, const QString& id) {
      // An id that the table does not know still gets a working notifier, with the id standing in
      // as the name.
      return std::make_shared<BrowserSignInNotifier>(
          ref, browserAppById(id).value_or(BrowserApp{.id = id, .name = id}));
    },
    Lifetime::keepAlive);

void BrowserSignInNotifier::copy(const SignInChange& change) { setState(state().copyWith(change)); }

// Keeps only the method and the phone, so the sheet can offer the same attempt again. The card and
// the conversation are dropped, which leaves submitCode(), answerApproval() and refreshTask()
// nothing to act on.
BrowserSignIn BrowserSignInNotifier::fresh() const {
  BrowserSignIn next;
  next.method = state().method;
  next.phone = state().phone;
  return next;
}

// The event's own properties are copied after the app id and would win over it under the same key.
// The leading :: in the call picks the free function, as this method hides it.
void BrowserSignInNotifier::track(const QString& event, Json properties) {
  Json all{{"app", toStd(app_.id)}};
  for (const auto& [key, value] : properties.items()) all[key] = value;
  ::track(*ref_.read(analyticsProvider), event, all);
}

// The timing is measured from startedAt_, which start() sets, and is told whether the sign-in
// succeeded. Its entries are copied last and replace properties of the same name.
void BrowserSignInNotifier::trackResult(const QString& result, Json properties) {
  properties["result"] = toStd(result);
  const Json timing = connectTiming(result == QLatin1String("done"), clock_->now(), startedAt_);
  for (const auto& [key, value] : timing.items()) properties[key] = value;
  track(QStringLiteral("browser_app_sign_in_result"), std::move(properties));
}

// Input is checked before anything is reset, so a refused start changes only the error and leaves
// a sign-in under way as it was.
QCoro::Task<> BrowserSignInNotifier::start(SignInMethod method, SignInStart input) {
  const auto alive = guard_.token();
  const std::optional<QString> digits = input.phone ? mobileDigits(*input.phone) : std::nullopt;
  if (method == SignInMethod::phone && !digits) {
    copy({.error = QStringLiteral("Enter a 10-digit mobile number.")});
    co_return;
  }
  const std::optional<QString> address = input.email ? emailAddress(*input.email) : std::nullopt;
  if (method == SignInMethod::email && !address) {
    copy({.error = QStringLiteral("Enter your email address.")});
    co_return;
  }
  const QString login = input.account ? input.account->trimmed() : QString();
  if (method == SignInMethod::password && !input.useSaved &&
      (login.isEmpty() || input.password.value_or(QString()).isEmpty())) {
    copy({.error = QStringLiteral("Enter the account and the password.")});
    co_return;
  }

  stopFollowing();
  lastAnsweredCard_.reset();
  // Clearing the flag also tells a confirmation of the previous attempt to stop: it tests the flag
  // after each wait.
  confirming_ = false;
  // The first of email, phone digits and typed login that exists becomes the account. submitCode()
  // needs it later to save a password asked for during the task; without one, nothing is kept.
  attemptAccount_ = address            ? address
                    : digits           ? digits
                    : !login.isEmpty() ? std::optional(login)
                                       : std::nullopt;
  startedAt_ = clock_->now();
  Json started{{"method", toStd(wireName(method))}};
  if (method == SignInMethod::password) {
    started["saved"] = input.useSaved;
    if (!input.useSaved) started["keep"] = input.save;
  }
  track(QStringLiteral("browser_app_sign_in_started"), started);

  // Built from scratch rather than copied, so no card, question, conversation or error of an
  // earlier attempt carries over.
  BrowserSignIn opening;
  opening.step = SignInStep::working;
  opening.method = method;
  opening.phone = digits;
  opening.narration = QStringLiteral("Opening ") + app_.name;
  opening.busy = true;
  setState(opening);

  QMap<QString, QString> details;
  if (digits) details.insert(QStringLiteral("Mobile number"), *digits);
  if (address) details.insert(QStringLiteral("Email"), *address);
  if (method == SignInMethod::password && !input.useSaved)
    details.insert(QStringLiteral("Email or mobile number"), login);
  // The password goes into the request and is dropped from here on.
  QString typed = input.password.value_or(QString());
  input.password.reset();
  std::optional<Json> loginObject;
  if (method == SignInMethod::password)
    loginObject =
        input.useSaved
            ? Json{{"useSaved", true}}
            : Json{{"username", toStd(login)}, {"password", toStd(typed)}, {"save", input.save}};
  auto api = ref_.read(tasksApiProvider);
  const QString goal = signInGoal(app_, method);
  // The lambda captures by reference, which holds because these locals live in the coroutine's
  // frame until the request has settled.
  const auto request = [&] { return api->start(goal, app_.startUrl, details, loginObject); };
  auto [task, failure] = co_await settle(request);
  // The login object goes first, but the typed password has to last until the failure is logged,
  // as logFailure() needs it to find and mask it. Both are dropped before the lifetime check, so
  // this also happens when the notifier is gone.
  loginObject.reset();
  if (failure) logFailure(QStringLiteral("start"), failure, typed);
  typed.clear();
  if (!alive) co_return;
  if (failure) {
    trackResult(QStringLiteral("start_failed"), Json{{"error", toStd(errorKind(failure))}});
    copy({.step = SignInStep::failed,
          .busy = false,
          .error = QStringLiteral("Couldn't open ") + app_.name + QStringLiteral(". Try again.")});
    co_return;
  }
  // Set before any snapshot is applied, because snapshots are matched against this id.
  taskId_ = task->id;
  if (!task->conversationId) {
    // Without a conversation there is nothing to follow, so the returned task is applied once as a
    // snapshot without steps. Busy is cleared first, or a queued or running task would be ignored.
    copy({.busy = false});
    apply(TaskSnapshot{*task, {}});
    co_return;
  }
  // The conversation must be in the state before follow() runs, since refreshTask() reads it from
  // there.
  copy({.conversationId = task->conversationId, .busy = false});
  follow(*task->conversationId);
}

void BrowserSignInNotifier::apply(const TaskSnapshot& snapshot) {
  using Kind = SignInSnapshotResult::Kind;
  const SignInSnapshotResult result =
      applySignInSnapshot(app_, state(), {taskId_, lastAnsweredCard_, confirming_}, snapshot);
  switch (result.kind) {
    case Kind::ignore:
      return;
    case Kind::update:
      setState(result.next);
      return;
    case Kind::confirm:
      // Following ends before the confirmation starts, so the polling does not go on beside it.
      stopFollowing();
      detach(confirm(), "browser sign-in confirmation");
      return;
    case Kind::ended:
      stopFollowing();
      trackResult(result.result);
      setState(result.next);
      return;
  }
}

// Subscribes first and then applies the state that is already there. That first look may find the
// task over, and apply() then closes the new subscription, which is why it is tested again before
// the timer starts.
void BrowserSignInNotifier::follow(const QString& conversationId) {
  stopFollowing();
  ProviderContainer& container = ref_.container();
  taskSubscription_ = container.listen(browserTaskProvider(conversationId),
                                       [this](const std::optional<TaskSnapshot>& snapshot) {
                                         if (snapshot) apply(*snapshot);
                                       });
  if (const auto now = container.readState(browserTaskProvider(conversationId))) apply(*now);
  if (!taskSubscription_.active()) return;  // the task was over at the first look
  refreshTask();
  followTimer_ = clock_->repeating(kFollowEvery, [this] { refreshTask(); });
}

// Does nothing once following has stopped, so the answer methods can call it without knowing
// whether the task ended while their request was out.
void BrowserSignInNotifier::refreshTask() {
  if (!state().conversationId || !taskSubscription_.active()) return;
  if (auto* task = ref_.container().existing(browserTaskProvider(*state().conversationId)))
    task->refreshSoon(true);
}

// Also called when nothing is followed, for instance at the top of follow() and from the
// destructor.
void BrowserSignInNotifier::stopFollowing() {
  followTimer_.cancel();
  followTimer_ = TimerHandle();
  taskSubscription_.close();
}

// Looks for a saved session on one of the app's sites and ends the sign-in as done or failed. The
// flag keeps a second confirmation from running beside the first.
QCoro::Task<> BrowserSignInNotifier::confirm() {
  if (confirming_) co_return;
  const auto alive = guard_.token();
  confirming_ = true;
  copy({.step = SignInStep::working,
        .narration = QStringLiteral("Checking you're signed in to ") + app_.name,
        .busy = false});
  // The order counts: when the notifier is gone, the test must end at alive and not read
  // confirming_ from a destroyed object.
  const auto stopped = [&] { return !alive || !confirming_; };
  // A failed look uses up a try like an empty one. Eight tries with 1500 ms of sleep after each
  // give the session at least 12 seconds to appear before the sign-in fails as unconfirmed.
  for (int attempt = 0; attempt < kConfirmTries; ++attempt) {
    if (stopped()) co_return;
    auto api = ref_.read(settingsApiProvider);
    const auto look = [&api] { return api->savedSessions(); };
    const auto [sessions, failure] = co_await settle(look);
    if (stopped()) co_return;
    if (failure) {
      logFailure(QStringLiteral("confirm"), failure);
    } else {
      for (const SavedSession& session : sessions->items)
        if (app_.isOn(session.site)) {
          confirming_ = false;
          // The list is refreshed only if something has already created it; otherwise there is no
          // old copy to replace.
          if (auto* saved = ref_.container().existing(savedSessionsProvider))
            detach(saved->refresh(), "saved sign-ins after a sign-in");
          copy({.step = SignInStep::done});
          trackResult(QStringLiteral("done"));
          co_return;
        }
      // Saved sign-ins are off: none will come.
      if (!sessions->enabled) break;
    }
    co_await clock_->sleep(kConfirmSpacing);
  }
  if (stopped()) co_return;
  confirming_ = false;
  copy({.step = SignInStep::failed,
        .error = QStringLiteral("Brivo couldn't confirm you're signed in to ") + app_.name +
                 QStringLiteral(".")});
  trackResult(QStringLiteral("unconfirmed"));
}

QCoro::Task<> BrowserSignInNotifier::submitCode(QString code, bool save) {
  const auto alive = guard_.token();
  // A password goes as typed: spaces may be part of it. A code or a captcha is trimmed.
  const bool password = state().secret == QLatin1String(kPassword);
  QString answer = password ? code : code.trimmed();
  code.clear();
  // The card is copied before the wait, as a snapshot may put another one into the state
  // meanwhile.
  const std::optional<QString> card = state().cardId;
  // The test trims even a password, so one made only of spaces is refused, while " ab " goes out
  // with its spaces.
  if (!card || answer.trimmed().isEmpty()) co_return;
  copy({.busy = true});
  // Only a password is ever kept, and only with an account to file it under: a one-time code sent
  // with save set still goes out with keep false and no username.
  const bool keep = save && password && attemptAccount_.has_value();
  const std::optional<QString> username =
      save && password ? attemptAccount_ : std::optional<QString>();
  auto api = ref_.read(conversationsApiProvider);
  const auto send = [&] {
    return api->resolveCard(*card, CardChoice::answer, answer, keep, username);
  };
  const auto [message, failure] = co_await settle(send);
  if (failure) logFailure(QStringLiteral("code"), failure, answer);
  answer.clear();
  if (!alive) co_return;
  if (failure) {
    // The card stays in the state and is not marked as answered, so the same question can be
    // answered again.
    copy({.busy = false, .error = QStringLiteral("That didn't go through. Try the code again.")});
    co_return;
  }
  // Marked before news is asked for: a snapshot that still waits on this card is then ignored
  // instead of bringing the question back.
  lastAnsweredCard_ = card;
  copy({.step = SignInStep::working,
        .narration = QStringLiteral("Checking the code"),
        .busy = false});
  refreshTask();
}

// Sends the user's yes or no for the pending card. A denial is handled like an approval here: the
// step returns to working, and later snapshots tell how the task ended.
QCoro::Task<> BrowserSignInNotifier::answerApproval(bool approve) {
  const auto alive = guard_.token();
  const std::optional<QString> card = state().cardId;
  if (!card) co_return;
  copy({.busy = true});
  auto api = ref_.read(conversationsApiProvider);
  const auto send = [&] {
    return api->resolveCard(*card, approve ? CardChoice::approve : CardChoice::deny);
  };
  const auto [message, failure] = co_await settle(send);
  if (failure) logFailure(QStringLiteral("approval"), failure);
  if (!alive) co_return;
  if (failure) {
    copy({.busy = false, .error = QStringLiteral("That didn't go through. Try again.")});
    co_return;
  }
  lastAnsweredCard_ = card;
  copy({.step = SignInStep::working,
        .asksApproval = false,
        .narration = approve ? QStringLiteral("Going on") : QStringLiteral("Stopping"),
        .busy = false});
  refreshTask();
}

QCoro::Task<> BrowserSignInNotifier::cancel() {
  // A task that is over needs no stopping, and one being confirmed has already finished on the
  // service.
  const bool stopTask = !confirming_ && !ended(state().step);
  stopFollowing();
  if (!taskId_ || !stopTask) co_return;
  auto api = ref_.read(tasksApiProvider);
  // The id is copied because a new start() may replace taskId_ while the request runs. After the
  // wait only locals are used, so no lifetime check is needed.
  const QString id = *taskId_;
  const auto stop = [&api, &id] { return api->cancel(id); };
  const auto [failure] = co_await settle(stop);
  if (failure) logFailure(QStringLiteral("cancel"), failure);
}

void BrowserSignInNotifier::restart() {
  // The cancel must come first. A QCoro task runs at once up to its first wait, so cancel() still
  // sees the old step; after the reset an ended sign-in would look open and its task would be
  // cancelled.
  detach(cancel(), "browser sign-in cancel");
  setState(fresh());
}

void BrowserSignInNotifier::freshIfEnded() {
  if (!ended(state().step)) return;
  confirming_ = false;
  setState(fresh());
}
