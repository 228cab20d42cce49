#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "core/di/provider_container.h"

inline constexpr auto kOfflineText =
    "You're offline. Brivo will reconnect when you're back online.";
inline constexpr auto kEventsDownText = "Can't reach Brivo right now. Reconnecting…";

// How the connection banner's text is worked out. The shell knows the inputs (the device's link,
// the live stream, the account record) and fills it at start-up; until then there is no banner.
struct OfflineMessageSource {
  std::function<std::optional<QString>(Ref&)> compute;
};
extern const Provider<OfflineMessageSource> offlineMessageSourceProvider;

// The connection banner's text; none means no banner. The thread's reconnecting hint stays
// hidden while this has a text.
extern const Provider<std::optional<QString>> offlineMessageProvider;
