#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/di/provider.h"
#include "features/invite/domain/invite.h"

class ApiClient;

// The service call for the user's own invite.
class InviteApi {
 public:
  explicit InviteApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // GET /v1/invite. The client's errors pass through; an answer without a link is a FormatError.
  QCoro::Task<Invite> get();

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<InviteApi> inviteApiProvider;
