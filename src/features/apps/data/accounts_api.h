#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "features/apps/domain/linked_accounts.h"

class ApiClient;

// The client of the service's /v1/accounts endpoints. Ids and slugs go into a path as one
// segment.
class AccountsApi {
 public:
  explicit AccountsApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // The linked accounts in the service's order; none when the service has none (404).
  QCoro::Task<std::optional<QList<Account>>> list();
  QCoro::Task<> disconnect(QString accountId);
  // The account borrows the connection of `use` for the app.
  QCoro::Task<> useFallback(QString accountId, QString app, QString use);
  QCoro::Task<> stopFallback(QString accountId, QString app);
  // The account as the service keeps it after the change.
  QCoro::Task<Account> setGroup(QString accountId, AccountGroup group);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<AccountsApi> accountsApiProvider;
