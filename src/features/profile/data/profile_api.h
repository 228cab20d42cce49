#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/di/provider.h"
#include "features/profile/domain/profile.h"

class ApiClient;

// The client of the user's profile and world on the service.
class ProfileApi {
 public:
  explicit ProfileApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // GET /v1/me/profile
  QCoro::Task<Profile> get();
  // GET /v1/me/world
  QCoro::Task<World> world();

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<ProfileApi> profileApiProvider;
