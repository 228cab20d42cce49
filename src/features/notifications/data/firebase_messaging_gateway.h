#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/notifications/data/messaging_gateway.h"

// The gateway of this platform: there is no push service on the desktop.
std::shared_ptr<MessagingGateway> defaultMessagingGateway();

extern const Provider<MessagingGateway> messagingGatewayProvider;
