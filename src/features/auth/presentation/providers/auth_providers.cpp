/*
 * Holds the signed-in state of the application and the actions that end it. The session notifier
 * follows the auth service, the user id is derived from the session, and the access notifier is
 * built for that id. A server refusal enters through the session notifier, which either signs out
 * or marks the access as held back. The coroutines here can outlast their notifier, so they copy
 * what they need before suspending and check lifetime() before touching members again.
 */
#include "features/auth/presentation/providers/auth_providers.h"

#include <QMetaObject>

#include "core/auth/account_cleanup.h"
#include "core/di/core_providers.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/platform/app_lifecycle.h"
#include "core/utils/json.h"
#include "core/utils/log.h"
#include "core/utils/wait_at_most.h"
#include "features/auth/data/account_api.h"
#include "features/auth/data/account_data.h"
#include "features/invite/data/pending_invite.h"
#include "features/invite/presentation/providers/invite_providers.h"

QString toString(SignOutReason reason) {
  switch (reason) {
    case SignOutReason::user:
      return QStringLiteral("SignOutReason.user");
    case SignOutReason::sessionRejected:
      return QStringLiteral("SignOutReason.sessionRejected");
    case SignOutReason::accountDeleted:
      break;
  }
  return QStringLiteral("SignOutReason.accountDeleted");
}

// ---- session

AuthSessionNotifier::AuthSessionNotifier(Ref& ref)
    : Notifier(ref.watch(authServiceProvider)->current()), ref_(ref) {
  // The starting value comes from current(), since `changes` reports only what is published after
  // the connection is made.
  auto service = ref.watch(authServiceProvider);
  connect(service.get(), &AuthService::changes, this,
          [this](const std::optional<AuthSession>& session) { setState(session); });
  auto rejections = ref.watch(sessionRejectionsProvider);
  connect(rejections.get(), &SessionRejections::rejected, this, &AuthSessionNotifier::onRejected);
}

void AuthSessionNotifier::onRejected(SessionRejection rejection) {
  // The service's own answer counts too: a sign-out that just finished reaches this state only on
  // the next turn of the event loop, and a second refusal must not start another.
  if (!state() || !ref_.read(authServiceProvider)->current()) return;
  if (rejection == SessionRejection::unauthorized) {
    logLine(QStringLiteral("[auth] the server refused this session; signing out"));
    detach(ref_.read(accountActionsProvider)->signOut(SignOutReason::sessionRejected),
           "sign-out of a refused session");
    return;
  }
  // The other rejections keep the user signed in and only change the access that is shown.
  ref_.read(accountAccessProvider)->heldBack(rejection);
}

CurrentUidNotifier::CurrentUidNotifier(Ref& ref) {
  auto uidOf = [](const std::optional<AuthSession>& s) {
    return s ? std::optional<QString>(s->userId) : std::nullopt;
  };
  setState(uidOf(ref.container().readState(authSessionProvider)));
  ref.listen(authSessionProvider, [this, uidOf](const std::optional<AuthSession>& session) {
    // A session that differs only in name, email or photo has the same id and is not published
    // here.
    if (uidOf(session) != state()) setState(uidOf(session));
  });
}

// ---- access

AccountAccessNotifier::AccountAccessNotifier(Ref& ref) : ref_(ref) {
  // Watching the id builds this notifier anew for another user, so userId_ is set only here and
  // belongs to this instance.
  userId_ = ref.watchState(currentUidProvider);
  if (!userId_) {
    // With nobody signed in there is nothing to hold back, so the default, active access is
    // published without a request.
    setData(AccountAccess{});
    return;
  }
  // May be null. The cache is then neither read nor written, and access comes from the service
  // alone.
  store_ = ref.tryRead(sharedPreferencesProvider);
  auto lifecycle = ref.read(appLifecycleProvider);
  connect(lifecycle.get(), &AppLifecycle::stateChanged, this, [this](AppLifecycleState s) {
    const auto* held = state().valueOrNull();
    // Coming back to the application asks again only while the user is held back, so that an
    // admission granted meanwhile shows up.
    if (s == AppLifecycleState::resumed && held && held->heldBack())
      detach(refresh(), "access refresh");
  });
  if (auto access = cached()) {
    setData(*access);
    // The cached access is shown at once and checked afterwards. Queuing starts the check from the
    // event loop, after the constructor has returned, and drops it if this object is destroyed
    // first.
    QMetaObject::invokeMethod(
        this, [this] { detach(refresh(), "access refresh"); }, Qt::QueuedConnection);
    return;
  }
  detach(load([this, uid = *userId_]() { return fetch(uid); }), "access load");
}

// Damaged or non-object text counts as no cache. Passing it on would be wrong, because
// AccountAccess::fromJson reads anything but an object as active.
std::optional<AccountAccess> AccountAccessNotifier::cached() const {
  if (!store_ || !userId_) return std::nullopt;
  const auto text = store_->getString(storageKey(*userId_));
  if (!text) return std::nullopt;
  const Json json = parseJsonOrNull(text->toUtf8()).value_or(Json());
  if (!json.is_object()) return std::nullopt;
  return AccountAccess::fromJson(json);
}

void AccountAccessNotifier::writeCache(const AccountAccess& access) {
  if (!store_ || !userId_) return;
  store_->setString(storageKey(*userId_), toQString(access.toJson().dump()));
}

// Asks the service for the account and, for a waitlisted user who may redeem an invite, tries the
// stored one before answering. A failing request throws to the caller.
QCoro::Task<AccountAccess> AccountAccessNotifier::fetch(QString userId) {
  const auto alive = lifetime();
  auto api = ref_.read(accountApiProvider);
  auto store = store_;
  const AppUser user = co_await api->me();
  AccountAccess access = user.access;
  if (access.state == AccessState::waitlisted && access.canRedeemInvite) {
    // tryPendingInvite reads members, so it must not be started once the notifier is gone.
    if (!alive) co_return access;
    if (auto admitted = co_await tryPendingInvite()) access = *admitted;
  } else if (access.state == AccessState::active) {
    // An active user has no more use for a stored invite. The local store is used because this
    // object may be gone by now.
    detach(PendingInvite::clear(store), "pending invite clear");
  }
  if (alive && userId_ == userId) writeCache(access);
  co_return access;
}

// Gives the new access when the service accepts the stored code, and nothing when there is no code
// or the service refuses it. Failures other than ApiException pass through to fetch's caller.
QCoro::Task<std::optional<AccountAccess>> AccountAccessNotifier::tryPendingInvite() {
  auto store = store_;
  const auto code = PendingInvite::pending(store);
  if (!code) co_return std::nullopt;
  auto api = ref_.read(accountApiProvider);
  std::optional<int> refusedStatus;
  std::optional<AccountAccess> admitted;
  try {
    const AppUser user = co_await api->redeemInvite(*code);
    admitted = user.access;
  } catch (const ApiException& e) {
    // The status is carried out of the handler because co_await is not allowed inside a catch
    // block.
    refusedStatus = e.status();
  }
  if (admitted) {
    co_await PendingInvite::clear(store);
    co_return admitted;
  }
  // Only a 400 marks the code as refused. After another status, such as 503, it is not marked, so
  // a later fetch can try it again.
  if (refusedStatus == 400) co_await PendingInvite::markRefused(store, *code);
  // The code is a key to an account: the line says only how it went.
  logLine(QStringLiteral("[auth] invite not redeemed: %1").arg(*refusedStatus));
  co_return std::nullopt;
}

QCoro::Task<> AccountAccessNotifier::refresh() {
  if (!userId_) co_return;
  const auto alive = lifetime();
  const QString uid = *userId_;
  // settle turns an exception into a value, so a failed check ends in the log below and an access
  // already held stays in place.
  const auto [access, failure] = co_await settle(fetch(uid));
  if (!alive) co_return;
  if (access) {
    setData(*access);
    co_return;
  }
  logLine(QStringLiteral("[auth] access check failed: ") + errorText(failure));
  if (!state().hasValue()) setState(AsyncValue<AccountAccess>::error(failure));
}

// Unlike refresh, this lets a failure reach the caller, and state and cache then stay as they
// were. Spaces around a typed code are dropped.
QCoro::Task<> AccountAccessNotifier::redeemInvite(QString code) {
  if (!userId_) co_return;
  const auto alive = lifetime();
  auto api = ref_.read(accountApiProvider);
  const AppUser user = co_await api->redeemInvite(code.trimmed());
  if (!alive) co_return;
  writeCache(user.access);
  setData(user.access);
}

void AccountAccessNotifier::heldBack(SessionRejection rejection) {
  if (!userId_) return;
  const AccessState target =
      rejection == SessionRejection::disabled ? AccessState::disabled : AccessState::waitlisted;
  const auto* held = state().valueOrNull();
  // Several requests can be refused for the same reason; only the first one changes the state and
  // starts a refresh.
  if (held && held->state == target) return;
  AccountAccess access;
  access.state = target;
  setData(access);
  // The rejection tells only the state. The refresh brings the reason, the message and whether an
  // invite can be redeemed.
  detach(refresh(), "access refresh");
}

// ---- account actions

QCoro::Task<> AccountActions::pushSignOut(SignOutReason reason) {
  // Runs the steps one after another, each with its own limit: three steps that all hang delay the
  // sign-out by 30 seconds. A failure or timeout is logged and the next step still runs.
  auto clock = ref_.read(clockProvider);
  // A copy: the steps run across suspensions.
  const auto steps = ref_.read(accountCleanupProvider)->signOutSteps();
  for (const auto& [name, step] : steps) {
    QString failure;
    try {
      if (!co_await waitAtMost(step(), *clock, kPushSignOutLimit))
        failure = QStringLiteral("timed out");
    } catch (const std::exception& e) {
      failure = errorText(e);
    }
    if (!failure.isEmpty())
      logLine(QStringLiteral("[auth] %1 sign-out failed (%2): %3")
                  .arg(name, toString(reason), failure));
  }
}

// A failure to forget the stored data is logged and does not keep the files from being removed.
QCoro::Task<> AccountActions::forgetAccount(QString userId, SignOutReason reason) {
  auto data = ref_.read(accountDataProvider);
  try {
    co_await data->forget(userId, reason == SignOutReason::accountDeleted);
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[auth] forgetting the account on this phone failed: ") + errorText(e));
  }
  co_await data->forgetFiles(userId);
}

QCoro::Task<> AccountActions::signOut(SignOutReason reason) {
  // A second call while one is under way returns at once, without waiting for the first to finish.
  if (signingOut_) co_return;
  signingOut_ = true;
  // Read before signing out, because afterwards there may be no id left to tell whose data to
  // wipe.
  const std::optional<QString> uid = ref_.container().readState(currentUidProvider);
  // The account is forgotten on this device even when signing out failed; the failure is
  // rethrown after that.
  auto leave = [this, reason]() -> QCoro::Task<> {
    // deleteAccount has already run these steps, while the account still existed.
    if (reason != SignOutReason::accountDeleted) co_await pushSignOut(reason);
    co_await ref_.read(authServiceProvider)->signOut();
  };
  const auto [failure] = co_await settle(leave);
  signingOut_ = false;
  if (uid) co_await forgetAccount(*uid, reason);
  if (failure) std::rethrow_exception(failure);
}

// The order matters: the push steps run while the account still exists, and the local sign-out
// comes only after the service has deleted it. If the deletion throws, the user stays signed in
// and no data is wiped.
QCoro::Task<> AccountActions::deleteAccount() {
  co_await pushSignOut(SignOutReason::accountDeleted);
  co_await ref_.read(accountApiProvider)->deleteAccount();
  co_await signOut(SignOutReason::accountDeleted);
}

namespace {

QCoro::Task<> forgetAccess(std::shared_ptr<PreferenceStore> store, QString userId) {
  store->remove(AccountAccessNotifier::storageKey(userId));
  co_return;
}

}  // namespace

void registerAccountAccessCleanup(AccountCleanup& cleanup) {
  // The last argument is ignored: the cached access is removed whatever its value.
  cleanup.onForget([](std::shared_ptr<PreferenceStore> store, QString userId, bool) {
    return forgetAccess(std::move(store), std::move(userId));
  });
}

void registerInviteOwner(InviteOwner& owner) {
  owner.set([](Ref& ref) { return ref.watchState(currentUidProvider); });
}

const NotifierProvider<AuthSessionNotifier> authSessionProvider([](Ref& ref) {
  return std::make_shared<AuthSessionNotifier>(ref);
});

const NotifierProvider<CurrentUidNotifier> currentUidProvider([](Ref& ref) {
  return std::make_shared<CurrentUidNotifier>(ref);
});

const NotifierProvider<AccountAccessNotifier> accountAccessProvider([](Ref& ref) {
  return std::make_shared<AccountAccessNotifier>(ref);
});

const Provider<AccountActions> accountActionsProvider([](Ref& ref) {
  return std::make_shared<AccountActions>(ref);
});
