#include "features/notifications/presentation/push_controller.h"

#include <QLocale>
#include <QMetaObject>
#include <QUrl>

#include "core/auth/account_cleanup.h"
#include "core/di/core_providers.h"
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

QString describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// Runs a step nobody waits for and logs its failure with the given prefix.
QCoro::Task<> logged(QCoro::Task<> step, QString prefix, std::function<void()> onFailure = {}) {
  try {
    co_await std::move(step);
  } catch (...) {
    if (onFailure) onFailure();
    logLine(prefix + describe(std::current_exception()));
  }
}

}  // namespace

PushController::PushController(Ref& ref) : Notifier(PushState{}), ref_(ref) {
  userId_ = ref.watchState(currentUidProvider);
  gateway_ = ref.watch(messagingGatewayProvider);
  auto memory = ref.read(pushMemoryProvider);
  if (memory->lastUserId && memory->lastUserId != userId_ && !memory->signingOut)
    logged(gateway_->deleteToken(), QStringLiteral("[push] delete token failed: "));
  memory->lastUserId = userId_;
  memory->signingOut = false;
  if (!userId_) return;

  setState({PushPermission::undecided, false});
  connect(gateway_.get(), &MessagingGateway::tokenRefreshed, this,
          [this](const QString& token) { registerToken(token); });
  connect(gateway_.get(), &MessagingGateway::foregroundMessage, this,
          [this](const PushMessage& m) { onForeground(m); });
  connect(gateway_.get(), &MessagingGateway::tapped, this,
          [this](const PushMessage& m) { open(m); });
  try {
    auto lifecycle = ref.read(appLifecycleProvider);
    connect(lifecycle.get(), &AppLifecycle::stateChanged, this, [this](AppLifecycleState s) {
      if (s == AppLifecycleState::resumed) reportPresence(true);
      if (s == AppLifecycleState::hidden || s == AppLifecycleState::paused) reportPresence(false);
    });
  } catch (...) {
    // No lifecycle source: presence is reported only at start and on taps.
  }
  QMetaObject::invokeMethod(
      this, [this] { start(); }, Qt::QueuedConnection);
}

PushController::~PushController() { *alive_ = false; }

QCoro::Task<> PushController::start() {
  auto alive = alive_;
  bool resumed = true;
  try {
    resumed = ref_.read(appLifecycleProvider)->state() == AppLifecycleState::resumed;
  } catch (...) {
  }
  if (resumed) reportPresence(true);
  std::exception_ptr failure;
  try {
    const PushPermission permission = co_await gateway_->currentPermission();
    if (!*alive) co_return;
    setState(state().copyWith(permission));
    if (permission == PushPermission::granted) co_await registerNow();
    if (!*alive) co_return;
    if (auto tap = gateway_->launchTap()) co_await open(*tap);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && *alive) logLine(QStringLiteral("[push] start failed: ") + describe(failure));
}

bool PushController::askedBefore() const {
  auto store = preferenceStoreOrNone(ref_, false);
  return store && store->getBool(QString::fromLatin1(kAskedKey)).value_or(false);
}

QCoro::Task<PushPermission> PushController::ask() {
  auto alive = alive_;
  std::exception_ptr failure;
  PushPermission permission = state().permission;
  try {
    permission = co_await gateway_->currentPermission();
    if (permission == PushPermission::undecided ||
        (permission == PushPermission::denied && !askedBefore())) {
      if (auto store = preferenceStoreOrNone(ref_, false))
        store->setBool(QString::fromLatin1(kAskedKey), true);
      permission = co_await gateway_->requestPermission();
    }
    if (*alive) {
      setState(state().copyWith(permission));
      if (permission == PushPermission::granted) co_await registerNow();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    logLine(QStringLiteral("[push] permission failed: ") + describe(failure));
    if (*alive) permission = state().permission;
  }
  co_return permission;
}

QCoro::Task<> PushController::afterMessageSent() {
  if (!askedBefore()) {
    co_await ask();
  } else if (state().permission == PushPermission::granted && !state().registered) {
    co_await registerNow();
  }
}

QCoro::Task<> PushController::registerNow() {
  std::exception_ptr failure;
  try {
    const auto token = co_await gateway_->token();
    co_await registerToken(token);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) logLine(QStringLiteral("[push] token unavailable: ") + describe(failure));
}

QCoro::Task<> PushController::registerToken(std::optional<QString> token) {
  // A token this short is not one the platform issues.
  constexpr int kShortestToken = 10;
  if (!token || token->size() < kShortestToken || token == registeredToken_ ||
      token == registeringToken_ || !userId_)
    co_return;
  auto alive = alive_;
  registeringToken_ = token;
  auto api = ref_.read(notificationsApiProvider);
  std::exception_ptr failure;
  try {
    co_await api->registerDevice(*token, QString::fromLatin1(NotificationsApi::kPlatform),
                                 QLocale::system().bcp47Name());
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive) co_return;
  if (failure) {
    logLine(QStringLiteral("[push] register failed: ") + describe(failure));
  } else {
    registeredToken_ = token;
    setState(state().copyWith(std::nullopt, true));
  }
  if (registeringToken_ == token) registeringToken_.reset();
}

void PushController::reportPresence(bool foreground) {
  if (lastPresence_ == foreground || !userId_) return;
  lastPresence_ = foreground;
  auto api = ref_.read(notificationsApiProvider);
  logged(api->reportPresence(foreground, QString::fromLatin1(NotificationsApi::kPlatform)),
         QStringLiteral("[push] presence failed: "), [this, alive = alive_] {
           if (*alive) lastPresence_.reset();
         });
}

void PushController::onForeground(const PushMessage& message) {
  if (pushKindFromWire(message.data.value(QStringLiteral("kind"))) == PushKind::access)
    ref_.read(accountAccessProvider)->refresh();
  if (!isOnScreen(message))
    logged(gateway_->showForeground(message), QStringLiteral("[push] could not show: "));
}

bool PushController::isOnScreen(const PushMessage& message) const {
  const auto location = pushLocation(message.data);
  if (!location) return false;
  try {
    auto router = ref_.read(navigatorProvider);
    return QUrl(router->location()).path() == QUrl(*location).path();
  } catch (...) {
    return false;
  }
}

QCoro::Task<> PushController::open(PushMessage message) {
  const auto kind = message.data.value(QStringLiteral("kind"));
  if (pushKindFromWire(kind) == PushKind::access) ref_.read(accountAccessProvider)->refresh();
  if (userId_) {
    lastPresence_ = true;
    auto api = ref_.read(notificationsApiProvider);
    logged(api->reportPresence(true, QString::fromLatin1(NotificationsApi::kPlatform),
                               QStringLiteral("notification"), kind),
           QStringLiteral("[push] open source failed: "));
  }
  const auto location = pushLocation(message.data);
  if (!location) co_return;
  try {
    ref_.read(navigatorProvider)->go(*location);
  } catch (const std::exception& e) {
    logLine(
        QStringLiteral("[push] could not open %1: %2").arg(*location, QString::fromUtf8(e.what())));
  }
}

QCoro::Task<> PushController::signOut() {
  auto alive = alive_;
  ref_.read(pushMemoryProvider)->signingOut = true;
  auto clock = ref_.read(clockProvider);
  std::optional<QString> token = registeredToken_;
  if (!token) {
    try {
      token = co_await gateway_->token();
    } catch (...) {
      token.reset();
    }
  }
  if (*alive) {
    registeredToken_.reset();
    setState(state().copyWith(std::nullopt, false));
  }
  if (token) {
    auto api = ref_.read(notificationsApiProvider);
    QString failure;
    try {
      if (!co_await waitAtMost(api->unregisterDevice(*token), *clock, kSignOutStepLimit))
        failure = QStringLiteral("timed out");
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) logLine(QStringLiteral("[push] unregister failed: ") + failure);
  }
  QString failure;
  try {
    if (!co_await waitAtMost(gateway_->deleteToken(), *clock, kSignOutStepLimit))
      failure = QStringLiteral("timed out");
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!failure.isEmpty()) logLine(QStringLiteral("[push] delete token failed: ") + failure);
}

void registerPushSignOut(AccountCleanup& cleanup, ProviderContainer& container) {
  cleanup.onSignOut(QStringLiteral("push"),
                    [&container] { return container.read(pushControllerProvider)->signOut(); });
}
