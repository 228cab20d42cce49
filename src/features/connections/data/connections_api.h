#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>

#include "core/network/network_providers.h"
#include "core/utils/json_types.h"

// The client of the service's trusted-people endpoints; here only its reader of a sentence
// about a person or place ("My cook is Tavni, her number is…").
class ConnectionsApi {
 public:
  explicit ConnectionsApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // What the service read of the text, as an object ("name", "phone" and the rest); sent once.
  QCoro::Task<Json> parse(QString text);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<ConnectionsApi> connectionsApiProvider;
