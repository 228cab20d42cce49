/*
 * Drives the push life cycle of the signed-in user: permission, device registration, presence
 * reports, incoming messages and sign-out. The constructor wires the gateway and lifecycle
 * signals, then queues start, which reads the permission, registers the token and opens a launch
 * tap. PushMemory outlives single builds, so a new build can tell a user change from an orderly
 * sign-out. Coroutines take a lifetime token before they wait and check it before they change the
 * controller's state.
 */
#include "features/notifications/presentation/push_controller.h"

#include <QLocale>
#include <QMetaObject>
#include <QUrl>

#include "core/auth/account_cleanup.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/navigation/navigator.h"
#include "core/platform/app_lifecycle.h"
#include "core/utils/log.h"
#include "core/utils/wait_at_most.h"
#include "features/auth/data/account_data.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/notifications/data/firebase_messaging_gateway.h"
#include "features/notifications/data/notifications_api.h"
#include "features/notifications/domain/push_kinds.h"

namespace {

// A step nobody waits for (start it with detach): its failure is logged with the prefix.
QCoro::Task<> loggingFailure(QCoro::Task<> step, QString prefix,
                             std::function<void()> onFailure = {}) {
  try {
    co_await std::move(step);
  } catch (const std::exception& e) {
    // Runs before the log line, so the caller's state is already corrected when the failure is
    // reported.
    if (onFailure) onFailure();
    logLine(prefix + errorText(e));
  }
}

}  // namespace

PushController::PushController(Ref& ref) : Notifier(PushState{}), ref_(ref) {
  userId_ = ref.watchState(currentUidProvider);
  gateway_ = ref.watch(messagingGatewayProvider);
  auto memory = ref.read(pushMemoryProvider);
  // Deletes the token when the user changed without signOut. From "a" to "b", or from "a" to
  // nobody, it is deleted; a rebuild for the same user keeps it, and after signOut the flag shows
  // that deletion was already handled there.
  if (memory->lastUserId && memory->lastUserId != userId_ && !memory->signingOut)
    detach(loggingFailure(gateway_->deleteToken(), QStringLiteral("[push] delete token failed: ")),
           "push token deletion");
  // Stored after the comparison above but before the early return, so a build without a user is
  // remembered too.
  memory->lastUserId = userId_;
  memory->signingOut = false;
  if (!userId_) return;

  // Signed in, the state moves from the default unsupported to undecided until start has asked the
  // gateway.
  setState({PushPermission::undecided, false});
  connect(gateway_.get(), &MessagingGateway::tokenRefreshed, this,
          [this](const QString& token) { detach(registerToken(token), "push registration"); });
  connect(gateway_.get(), &MessagingGateway::foregroundMessage, this,
          [this](const PushMessage& m) { onForeground(m); });
  connect(gateway_.get(), &MessagingGateway::tapped, this,
          [this](const PushMessage& m) { detach(open(m), "push tap"); });
  auto lifecycle = ref.read(appLifecycleProvider);
  connect(lifecycle.get(), &AppLifecycle::stateChanged, this, [this](AppLifecycleState s) {
    // Other lifecycle states send nothing, so passing through them does not change the reported
    // presence.
    if (s == AppLifecycleState::resumed) reportPresence(true);
    if (s == AppLifecycleState::hidden || s == AppLifecycleState::paused) reportPresence(false);
  });
  // Queued so that start runs after construction has finished. With this as the context object, Qt
  // drops the call if the controller is destroyed first.
  QMetaObject::invokeMethod(
      this, [this] { detach(start(), "push start"); }, Qt::QueuedConnection);
}

PushController::~PushController() = default;

QCoro::Task<> PushController::start() {
  const auto alive = lifetime_.token();
  // The signal handler hears only changes, so an application already in the foreground has to be
  // reported here.
  if (ref_.read(appLifecycleProvider)->state() == AppLifecycleState::resumed) reportPresence(true);
  try {
    const PushPermission permission = co_await gateway_->currentPermission();
    // The wait may outlast this build of the controller; past this point its members are used
    // again.
    if (!alive) co_return;
    setState(state().copyWith(permission));
    if (permission == PushPermission::granted) co_await registerNow();
    if (!alive) co_return;
    // Comes after registration, and registerNow catches its own failures, so a failed registration
    // does not keep the tapped message from opening.
    if (auto tap = gateway_->launchTap()) co_await open(*tap);
  } catch (const std::exception& e) {
    if (alive) logLine(QStringLiteral("[push] start failed: ") + errorText(e));
  }
}

bool PushController::askedBefore() const {
  auto store = ref_.tryRead(sharedPreferencesProvider);
  // Without a preference store the answer is false, the same as never having asked.
  return store && store->getBool(QString::fromLatin1(kAskedKey)).value_or(false);
}

QCoro::Task<PushPermission> PushController::ask() {
  const auto alive = lifetime_.token();
  PushPermission permission = state().permission;
  try {
    permission = co_await gateway_->currentPermission();
    // A denied answer still leads to a request as long as the asked flag is unset. Once it is set,
    // denied is final here and no further request is made.
    if (permission == PushPermission::undecided ||
        (permission == PushPermission::denied && !askedBefore())) {
      // Written before the request, so one that fails or is interrupted still counts as asked and
      // afterMessageSent does not ask again after the next message.
      if (auto store = ref_.tryRead(sharedPreferencesProvider))
        store->setBool(QString::fromLatin1(kAskedKey), true);
      permission = co_await gateway_->requestPermission();
    }
    if (alive) {
      setState(state().copyWith(permission));
      if (permission == PushPermission::granted) co_await registerNow();
    }
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[push] permission failed: ") + errorText(e));
    // Falls back to the permission in the state, since the local value may come from a step whose
    // follow-up failed.
    if (alive) permission = state().permission;
  }
  co_return permission;
}

QCoro::Task<> PushController::afterMessageSent() {
  // The first message sent triggers the permission request. Later ones merely retry a registration
  // that is still missing, and do nothing when permission was refused.
  if (!askedBefore()) {
    co_await ask();
  } else if (state().permission == PushPermission::granted && !state().registered) {
    co_await registerNow();
  }
}

QCoro::Task<> PushController::registerNow() {
  try {
    // The token read and the registration share one catch, so callers can await this method
    // without handling an error themselves.
    const auto token = co_await gateway_->token();
    co_await registerToken(token);
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[push] token unavailable: ") + errorText(e));
  }
}

QCoro::Task<> PushController::registerToken(std::optional<QString> token) {
  // A token this short is not one the platform issues.
  constexpr int kShortestToken = 10;
  // Skips a token that is already registered or on its way, so a refresh signal that repeats the
  // current token causes no second request.
  if (!token || token->size() < kShortestToken || token == registeredToken_ ||
      token == registeringToken_ || !userId_)
    co_return;
  const auto alive = lifetime_.token();
  // Set before the wait, because tokenRefreshed can deliver the same token while the request is
  // running.
  registeringToken_ = token;
  auto api = ref_.read(notificationsApiProvider);
  const auto [failure] = co_await settle(api->registerDevice(
      *token, QString::fromLatin1(NotificationsApi::kPlatform), QLocale::system().bcp47Name()));
  if (!alive) co_return;
  if (failure) {
    // The registered token stays unset for this one, which lets a later afterMessageSent try
    // again.
    logLine(QStringLiteral("[push] register failed: ") + errorText(failure));
  } else {
    registeredToken_ = token;
    // The empty first argument keeps the permission as it is; copyWith changes just the fields it
    // is given.
    setState(state().copyWith(std::nullopt, true));
  }
  // Clears the marker only if it is still this call's own: when token B starts while A is in
  // flight, A's end must leave B's marker in place.
  if (registeringToken_ == token) registeringToken_.reset();
}

void PushController::reportPresence(bool foreground) {
  // An empty lastPresence_ differs from both true and false, so the first report goes out.
  if (lastPresence_ == foreground || !userId_) return;
  lastPresence_ = foreground;
  auto api = ref_.read(notificationsApiProvider);
  detach(loggingFailure(
             api->reportPresence(foreground, QString::fromLatin1(NotificationsApi::kPlatform)),
             QStringLiteral("[push] presence failed: "),
             [this, alive = lifetime_.token()] {
               // Forgetting the failed report lets the same state be sent again at the next
               // lifecycle change.
               if (alive) lastPresence_.reset();
             }),
         "push presence");
}

void PushController::onForeground(const PushMessage& message) {
  // A push without a kind yields an empty string here, which matches no wire word and becomes
  // other.
  if (pushKindFromWire(message.data.value(QStringLiteral("kind"))) == PushKind::access)
    detach(ref_.read(accountAccessProvider)->refresh(), "access refresh");
  // A message for the location already on screen is not shown again; one without a location counts
  // as not on screen.
  if (!isOnScreen(message))
    detach(loggingFailure(gateway_->showForeground(message),
                          QStringLiteral("[push] could not show: ")),
           "push foreground message");
}

bool PushController::isOnScreen(const PushMessage& message) const {
  const auto location = pushLocation(message.data);
  if (!location) return false;
  // Compares paths alone, so "/a/1?x=2" and "/a/1" count as the same place.
  return QUrl(ref_.read(navigatorProvider)->location()).path() == QUrl(*location).path();
}

QCoro::Task<> PushController::open(PushMessage message) {
  const auto kind = message.data.value(QStringLiteral("kind"));
  if (pushKindFromWire(kind) == PushKind::access)
    detach(ref_.read(accountAccessProvider)->refresh(), "access refresh");
  if (userId_) {
    // Marks the foreground as reported, so a resumed signal that follows the tap does not send a
    // second report without the source.
    lastPresence_ = true;
    auto api = ref_.read(notificationsApiProvider);
    detach(
        loggingFailure(api->reportPresence(true, QString::fromLatin1(NotificationsApi::kPlatform),
                                           QStringLiteral("notification"), kind),
                       QStringLiteral("[push] open source failed: ")),
        "push open source");
  }
  const auto location = pushLocation(message.data);
  // A push that leads nowhere ends here, after the access refresh and the presence report have
  // been started.
  if (!location) co_return;
  try {
    ref_.read(navigatorProvider)->go(*location);
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[push] could not open %1: %2").arg(*location, errorText(e)));
  }
}

QCoro::Task<> PushController::signOut() {
  const auto alive = lifetime_.token();
  // Set before the first wait: the user change that follows rebuilds the controller, and that
  // build must see the flag to avoid deleting the token a second time.
  ref_.read(pushMemoryProvider)->signingOut = true;
  auto clock = ref_.read(clockProvider);
  // Prefers the token known to be registered; otherwise the gateway is asked, since an earlier run
  // may have registered one.
  std::optional<QString> token = registeredToken_;
  if (!token) {
    try {
      token = co_await gateway_->token();
    } catch (const std::exception&) {
      token.reset();  // nothing to unregister; the token is still deleted below
    }
  }
  // The state reports the device as unregistered before the service has answered, whatever the
  // steps below bring.
  if (alive) {
    registeredToken_.reset();
    setState(state().copyWith(std::nullopt, false));
  }
  if (token) {
    auto api = ref_.read(notificationsApiProvider);
    QString failure;
    try {
      // Unregistering and deleting each have their own limit of four seconds, so together they
      // hold up sign-out for about eight at most. A timeout is logged like an error and does not
      // stop sign-out.
      if (!co_await waitAtMost(api->unregisterDevice(*token), *clock, kSignOutStepLimit))
        failure = QStringLiteral("timed out");
    } catch (const std::exception& e) {
      failure = errorText(e);
    }
    if (!failure.isEmpty()) logLine(QStringLiteral("[push] unregister failed: ") + failure);
  }
  QString failure;
  try {
    // Runs even when unregistering failed or there was no token to unregister.
    if (!co_await waitAtMost(gateway_->deleteToken(), *clock, kSignOutStepLimit))
      failure = QStringLiteral("timed out");
  } catch (const std::exception& e) {
    failure = errorText(e);
  }
  if (!failure.isEmpty()) logLine(QStringLiteral("[push] delete token failed: ") + failure);
}

void registerPushSignOut(AccountCleanup& cleanup, ProviderContainer& container) {
  // The controller is read when sign-out happens, not now, so the current build is used. The
  // container is captured by reference and must outlive this callback.
  cleanup.onSignOut(QStringLiteral("push"),
                    [&container] { return container.read(pushControllerProvider)->signOut(); });
}

const Provider<PushMemory> pushMemoryProvider([](Ref&) { return PushMemory{}; });

const NotifierProvider<PushController> pushControllerProvider([](Ref& ref) {
  return std::make_shared<PushController>(ref);
});
