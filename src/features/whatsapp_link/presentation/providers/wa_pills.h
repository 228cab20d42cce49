#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"

class ApiClient;

// The counts of a linked WhatsApp.
struct WhatsAppLink {
  int unread = 0;
  int newUnread = 0;
  bool operator==(const WhatsAppLink&) const = default;
};

// The linked WhatsApp's counts, or none unless WhatsApp is connected and linked (and while not
// known). The default knows none; the WhatsApp feature binds the live one.
class WaPills : public Notifier<std::optional<WhatsAppLink>> {
  Q_OBJECT
 public:
  WaPills() = default;
  // Reads the counts again.
  virtual void reload() {}

 protected:
  using Notifier::setState;
};

extern const NotifierProvider<WaPills> waPillsProvider;

class WhatsAppLinkApi {
 public:
  explicit WhatsAppLinkApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // The conversation that catches up on unread WhatsApp chats; empty when the answer has none.
  QCoro::Task<QString> catchUp();

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<WhatsAppLinkApi> whatsAppLinkApiProvider;
