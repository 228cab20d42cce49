#pragma once

#include <memory>

#include "core/network/network_providers.h"
#include "features/auth/domain/app_user.h"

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

inline const Provider<AccountApi> accountApiProvider([](Ref& ref) {
  return std::make_shared<AccountApi>(ref.watch(apiClientProvider));
});
