#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "core/auth/session_rejection.h"
#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "core/utils/preference_store.h"
#include "features/auth/domain/account_access.h"
#include "features/auth/domain/auth_service.h"
#include "features/auth/domain/auth_session.h"

enum class SignOutReason { user, sessionRejected, accountDeleted };
// "SignOutReason." followed by the value's name.
QString toString(SignOutReason reason);

// The current session, following the auth service, and the answer to the service's refusals.
class AuthSessionNotifier final : public Notifier<std::optional<AuthSession>> {
  Q_OBJECT
 public:
  explicit AuthSessionNotifier(Ref& ref);

 private:
  void onRejected(SessionRejection rejection);
  Ref& ref_;
};

extern const NotifierProvider<AuthSessionNotifier> authSessionProvider;

// The signed-in user's id; it publishes only when the id itself changes, so everything keyed by
// the user is rebuilt exactly then.
class CurrentUidNotifier final : public Notifier<std::optional<QString>> {
  Q_OBJECT
 public:
  explicit CurrentUidNotifier(Ref& ref);
};

extern const NotifierProvider<CurrentUidNotifier> currentUidProvider;

// The signed-in user's access: cached per user on the device, then fetched from the service.
class AccountAccessNotifier final : public AsyncNotifier<AccountAccess> {
  Q_OBJECT
 public:
  explicit AccountAccessNotifier(Ref& ref);

  static QString storageKey(const QString& userId) {
    return QStringLiteral("brivo.access.") + userId;
  }

  // Never fails: a failure is logged, and shown only while no access is held.
  QCoro::Task<> refresh();
  QCoro::Task<> redeemInvite(QString code);
  void heldBack(SessionRejection rejection);

  const std::optional<QString>& userId() const { return userId_; }

 private:
  QCoro::Task<AccountAccess> fetch(QString userId);
  QCoro::Task<std::optional<AccountAccess>> tryPendingInvite();
  std::optional<AccountAccess> cached() const;
  void writeCache(const AccountAccess& access);

  Ref& ref_;
  std::optional<QString> userId_;
  std::shared_ptr<PreferenceStore> store_;
};

extern const NotifierProvider<AccountAccessNotifier> accountAccessProvider;

class AccountCleanup;

// Has the wipe of a leaving user forget the user's cached access.
void registerAccountAccessCleanup(AccountCleanup& cleanup);

class InviteOwner;

// Has the user's own invite follow the signed-in user.
void registerInviteOwner(InviteOwner& owner);

// Sign-out (one at a time) and account deletion, each followed by the wipe of the user's data.
class AccountActions {
 public:
  // Each sign-out step (the push sign-out) is given this long; the identity sign-out goes ahead
  // without it.
  static constexpr std::chrono::seconds kPushSignOutLimit{10};

  explicit AccountActions(Ref& ref) : ref_(ref) {}

  QCoro::Task<> signOut(SignOutReason reason = SignOutReason::user);
  QCoro::Task<> deleteAccount();
  bool signingOut() const { return signingOut_; }

 private:
  QCoro::Task<> pushSignOut(SignOutReason reason);
  QCoro::Task<> forgetAccount(QString userId, SignOutReason reason);

  Ref& ref_;
  bool signingOut_ = false;
};

extern const Provider<AccountActions> accountActionsProvider;
