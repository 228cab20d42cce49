#pragma once

#include <QNetworkAccessManager>

#include "core/auth/auth_token_provider.h"
#include "core/auth/session_rejection.h"
#include "core/config/app_config.h"
#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/network/api_client.h"

// The one shared HTTP client; it closes with its container.
inline const Provider<QNetworkAccessManager> httpClientProvider([](Ref&) {
  return std::make_shared<QNetworkAccessManager>();
});

// The running build's service base address.
inline const Provider<QString> apiBaseUrlProvider([](Ref&) { return AppConfig::baseUrl(); });

inline const Provider<ApiClient> apiClientProvider([](Ref& ref) {
  auto rejections = ref.watch(sessionRejectionsProvider);
  return std::make_shared<ApiClient>(*ref.watch(apiBaseUrlProvider), ref.watch(authTokenProvider),
                                     ref.watch(httpClientProvider), ref.watch(clockProvider),
                                     [weak = std::weak_ptr(rejections)](SessionRejection r) {
                                       if (auto channel = weak.lock()) channel->report(r);
                                     });
});
