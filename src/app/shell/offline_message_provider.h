#pragma once

#include <QString>
#include <optional>

#include "core/di/provider_container.h"
#include "core/widgets/offline_message.h"

// The connection banner's text from the device's link, the supervisor's quiet window, the account
// record and the live stream; start-up makes it the source of offlineMessageProvider.
std::optional<QString> shellOfflineMessage(Ref& ref);
