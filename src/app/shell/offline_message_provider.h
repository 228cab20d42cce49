#pragma once

#include <QString>
#include <optional>

#include "core/di/provider_container.h"

inline constexpr auto kOfflineText =
    "You're offline. Brivo will reconnect when you're back online.";
inline constexpr auto kEventsDownText = "Can't reach Brivo right now. Reconnecting…";

// The connection banner's text; none means no banner. The thread's reconnecting hint stays
// hidden while this has a text.
extern const Provider<std::optional<QString>> offlineMessageProvider;
