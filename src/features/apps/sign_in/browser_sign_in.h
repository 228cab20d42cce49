#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>
#include <chrono>
#include <optional>

#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "core/utils/json_types.h"
#include "core/utils/lifetime_guard.h"
#include "features/apps/domain/browser_app.h"
#include "records/browser_task.h"

// Where one site's sign-in stands.
enum class SignInStep { start, working, needsCode, needsYou, done, failed };

// What a copy of a sign-in changes; a field left empty keeps its value, except the error, which a
// copy always replaces (a copy that names none clears it).
struct SignInChange {
  std::optional<SignInStep> step;
  std::optional<std::optional<QString>> conversationId;
  std::optional<std::optional<QString>> cardId;
  std::optional<std::optional<QString>> question;
  std::optional<std::optional<QString>> secret;
  std::optional<bool> asksApproval;
  std::optional<std::optional<QString>> narration;
  std::optional<bool> busy;
  std::optional<QString> error;
};

// One site's sign-in as its sheet shows it. It never holds what the user typed but the ten digits
// of a phone attempt: a code or a password goes out in its request and nowhere else.
struct BrowserSignIn {
  SignInStep step = SignInStep::start;
  SignInMethod method = SignInMethod::phone;
  std::optional<QString> phone;
  std::optional<QString> conversationId;
  std::optional<QString> cardId;  // the card that carries the task's pending question
  std::optional<QString> question;
  // "password", "captcha", or anything else for a one-time code.
  std::optional<QString> secret;
  bool asksApproval = false;
  std::optional<QString> narration;
  bool busy = false;  // a request of the holder is on its way
  std::optional<QString> error;

  // The method and the phone stay what the attempt began with.
  BrowserSignIn copyWith(const SignInChange& change) const;
  // "•••• " and the last four digits of the phone, when there is one.
  std::optional<QString> maskedPhone() const;
  bool operator==(const BrowserSignIn&) const = default;
};

// What a new sign-in is started with; the password is sent as typed and kept nowhere.
struct SignInStart {
  std::optional<QString> phone;
  std::optional<QString> email;
  std::optional<QString> account;
  std::optional<QString> password;
  bool save = false;
  bool useSaved = false;
};

// What a snapshot of the followed task does to the sign-in (the holder's own flags in, the next
// state or the work to start out).
struct SignInSnapshotInput {
  std::optional<QString> taskId;  // the task this holder started
  std::optional<QString> lastAnsweredCard;
  bool confirming = false;
};
struct SignInSnapshotResult {
  enum class Kind { ignore, update, confirm, ended };
  Kind kind = Kind::ignore;
  BrowserSignIn next;  // for update and ended
  QString result;      // for ended: the analytics result (the status's wire text)
};
SignInSnapshotResult applySignInSnapshot(const BrowserApp& app, const BrowserSignIn& state,
                                         const SignInSnapshotInput& input,
                                         const TaskSnapshot& snapshot);

// The sign-in of one browser app: it starts the sign-in task, follows it through the task state
// of its conversation, turns its questions into steps, sends the answers as card answers and,
// once the task is done, looks for the new saved sign-in before it calls the sign-in done.
// Nothing of what the user typed is kept, logged or tracked.
class BrowserSignInNotifier final : public Notifier<BrowserSignIn> {
  Q_OBJECT
 public:
  // The followed task's state is asked for fresh news this often.
  static constexpr std::chrono::milliseconds kFollowEvery{2000};
  // A done task is confirmed by up to this many looks at the saved sign-ins, this far apart.
  static constexpr int kConfirmTries = 8;
  static constexpr std::chrono::milliseconds kConfirmSpacing{1500};

  BrowserSignInNotifier(Ref& ref, BrowserApp app);
  ~BrowserSignInNotifier() override;

  const BrowserApp& app() const { return app_; }
  // Whether a task is followed now.
  bool following() const { return taskSubscription_.active(); }

  // Starts a sign-in with the method; completes once the start request has settled.
  QCoro::Task<> start(SignInMethod method, SignInStart input = {});
  // Answers the pending code (a password as typed, a code or captcha trimmed).
  QCoro::Task<> submitCode(QString code, bool save);
  QCoro::Task<> answerApproval(bool approve);
  // Stops following, and stops the task on the service unless it is over or being confirmed.
  QCoro::Task<> cancel();
  // Cancels without waiting and goes back to the start.
  void restart();
  // Back to the start after a sign-in that ended; a sign-in under way stays where it stands.
  void freshIfEnded();

 private:
  void copy(const SignInChange& change);
  void apply(const TaskSnapshot& snapshot);
  void follow(const QString& conversationId);
  void stopFollowing();
  void refreshTask();
  QCoro::Task<> confirm();
  BrowserSignIn fresh() const;
  void track(const QString& event, Json properties);
  void trackResult(const QString& result, Json properties = Json::object());

  Ref& ref_;
  BrowserApp app_;
  std::shared_ptr<Clock> clock_;
  std::optional<QString> taskId_;
  TimerHandle followTimer_;
  Subscription taskSubscription_;
  bool confirming_ = false;
  std::optional<QString> lastAnsweredCard_;
  std::optional<QString> attemptAccount_;
  std::optional<QDateTime> startedAt_;
  LifetimeGuard guard_;  // last: late work checks it first
};

// One sign-in per browser app id (ids come from the table); kept while nothing watches it, so a
// sign-in goes on behind a closed sheet, and made afresh for another signed-in user.
extern const NotifierFamily<BrowserSignInNotifier, QString> browserSignInProvider;
