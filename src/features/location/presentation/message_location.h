#pragma once

#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/utils/json_types.h"

// The device position a message carries: the last fix while it is fresh, as the service reads
// it (`lat`, `lng` and, when known, `accuracyM`).
class MessageLocation {
 public:
  explicit MessageLocation(Ref& ref) : ref_(ref) {}
  virtual ~MessageLocation() = default;

  // The fix of the last 30 minutes, or none.
  virtual std::optional<Json> freshFix();
  // Starts a quiet share when the user allowed it; does not wait.
  virtual void refreshIfAllowed();

 private:
  Ref& ref_;
};

extern const Provider<MessageLocation> messageLocationProvider;
