#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>

#include "core/di/provider_container.h"

class ApiClient;

// The WhatsApp link's endpoints.
class WhatsAppLinkApi {
 public:
  explicit WhatsAppLinkApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // The conversation that catches up on unread WhatsApp chats; empty when the answer has none.
  QCoro::Task<QString> catchUp();

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<WhatsAppLinkApi> whatsAppLinkApiProvider;
