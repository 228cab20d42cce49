#pragma once

#include <QStringList>
#include <optional>

#include "core/utils/json_types.h"

// What is known of the user's connections; each part is optional.
struct ConnectedProfileInput {
  std::optional<int> accountCount;
  std::optional<QStringList> connectedApps;
  std::optional<QStringList> signedInApps;
  std::optional<bool> callAssistantSetUp;
  std::optional<int> trustedPeople;
  std::optional<int> trustedPlaces;
};

// The person properties of the analytics profile, only for what is given.
Json connectedProfile(const ConnectedProfileInput& input);
