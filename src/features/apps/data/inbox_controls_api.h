#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/di/provider.h"
#include "features/apps/domain/inbox_controls.h"

class ApiClient;

// The client of /v1/inbox/controls: the switches, and one switch changed at a time.
class InboxControlsApi {
 public:
  explicit InboxControlsApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  QCoro::Task<InboxControls> get();
  // Sends only the one switch; answers the switches as the service holds them after it.
  QCoro::Task<InboxControls> set(InboxClass kind, bool on);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<InboxControlsApi> inboxControlsApiProvider;
