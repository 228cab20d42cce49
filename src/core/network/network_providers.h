#pragma once

#include <QNetworkAccessManager>

#include "core/di/provider_container.h"
#include "core/network/api_client.h"

// The one shared HTTP client; it closes with its container.
extern const Provider<QNetworkAccessManager> httpClientProvider;

// The running build's service base address.
extern const Provider<QString> apiBaseUrlProvider;

extern const Provider<ApiClient> apiClientProvider;
