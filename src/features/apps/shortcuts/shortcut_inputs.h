#pragma once

#include <optional>

#include "core/di/provider_container.h"

// An input of the home shortcuts that may still load: loading holds the whole computation; a
// settled input without a value counts its option as linked.
struct KnownFlag {
  bool loading = false;
  std::optional<bool> value;
};

// Whether the user keeps trusted people or places.
KnownFlag trustedPeopleKnown(Ref& ref);
// Whether the call assistant is set up (the forwarding set-up holds a phone).
KnownFlag callAssistantKnown(Ref& ref);
