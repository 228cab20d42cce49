#pragma once

#include <QNetworkAccessManager>

#include "core/di/provider_container.h"
#include "core/network/api_client.h"

// The one HTTP client of the application, which start-up binds (tests bind their own): nothing
// else makes one.
extern const Provider<QNetworkAccessManager> httpClientProvider;

// The running build's service base address.
extern const Provider<QString> apiBaseUrlProvider;

extern const Provider<ApiClient> apiClientProvider;
