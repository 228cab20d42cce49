#pragma once

#include <QString>
#include <optional>

#include "core/di/provider_container.h"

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
