#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "core/di/refresh_gate.h"
#include "features/apps/domain/connected_apps.h"
#include "features/apps/domain/linked_accounts.h"

// The user's linked accounts in the service's order, for the signed-in user: loaded when first
// read and kept for the run, replaced whole by the live "accounts.updated" event, refreshed after
// each change and on a resync. Nothing here changes the list before the service has answered,
// except a disconnect, which takes the account away at once.
class AccountsNotifier final : public AsyncNotifier<QList<Account>> {
  Q_OBJECT
 public:
  explicit AccountsNotifier(Ref& ref);

  // Loads the list again, one load at a time (asks during one share one more after it). Never
  // fails: a failure keeps a list that is held.
  QCoro::Task<> refresh();
  void replaceAll(QList<Account> accounts);
  // Connects one more account of the app through its consent page and tells whether (and which)
  // account came. Fails when the connect request fails; analytics records every end.
  QCoro::Task<AddedAccount> addAnother(QString app, AppEntry entry);
  // Each fails when the service refuses, before any analytics or change.
  QCoro::Task<> useFallback(QString accountId, QString app, QString useAccountId);
  QCoro::Task<> stopFallback(QString accountId, QString app);
  QCoro::Task<> setGroup(QString accountId, AccountGroup group);
  QCoro::Task<> disconnect(QString accountId);

  // The accounts that serve the app: from the list, else from the app record's references.
  QList<Account> accountsFor(const QString& app) const;

 private:
  QCoro::Task<AddedAccount> connectAnother(QString app);
  QCoro::Task<> refreshBoth();
  QList<Account> current() const;
  QCoro::Task<> fetchList();

  Ref& ref_;
  RefreshGate refreshes_;
};

extern const NotifierProvider<AccountsNotifier> accountsProvider;
