#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "core/network/network_providers.h"
#include "features/browser/domain/browser_frame.h"

// The client of the service's remote-browser endpoints.
class BrowserApi {
 public:
  explicit BrowserApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // The newest frame of the conversation (of any, for an empty id), or none.
  QCoro::Task<std::optional<BrowserFrame>> latest(QString conversationId);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<BrowserApi> browserApiProvider;
