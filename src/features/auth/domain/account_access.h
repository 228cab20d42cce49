#pragma once

#include <QString>
#include <optional>

#include "core/utils/json_types.h"

enum class AccessState { active, waitlisted, disabled };

// "AccessState." followed by the value's name.
QString toString(AccessState state);
QString wireName(AccessState state);

// Whether the user may use the assistant, waits for a place, or has been turned off.
struct AccountAccess {
  AccessState state = AccessState::active;
  std::optional<QString> reason;
  std::optional<QString> message;  // shown on the waitlist screen instead of its own sentence
  bool canRedeemInvite = false;

  // Reads the `access` value of an account; anything but an object is an active account.
  static AccountAccess fromJson(const Json& access);
  Json toJson() const;
  bool heldBack() const { return state != AccessState::active; }

  bool operator==(const AccountAccess&) const = default;
};
