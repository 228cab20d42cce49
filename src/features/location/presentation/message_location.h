#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/utils/json_types.h"

// The device position a message carries. The location feature binds its last fix and its live
// location here; until then a message goes without a position.
class MessageLocation {
 public:
  virtual ~MessageLocation() = default;
  // The last fix when it is at most maxAge old, as the service reads it: `lat`, `lng` and, when
  // known, `accuracyM`.
  virtual std::optional<Json> freshFix(std::chrono::minutes maxAge) {
    (void)maxAge;
    return std::nullopt;
  }
  // Asks the live location to refresh itself, if the user allowed it; does not wait.
  virtual void refreshIfAllowed() {}
};

extern const Provider<MessageLocation> messageLocationProvider;
