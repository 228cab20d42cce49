/*
 * Offers the account calls as coroutines over one shared client, which is only forward-declared
 * here, so code including this header does not pull in the client's own.
 */
#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>

#include "core/di/provider_container.h"
#include "features/auth/domain/app_user.h"

class ApiClient;

// The account endpoints of the service.
class AccountApi {
 public:
  explicit AccountApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  QCoro::Task<AppUser> me();
  QCoro::Task<> deleteAccount();
  QCoro::Task<AppUser> redeemInvite(QString code);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<AccountApi> accountApiProvider;
