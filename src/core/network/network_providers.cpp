/*
 * Wires the API client from its base address, token, HTTP client and clock, and routes the session
 * rejections it reports to the shared channel.
 */
#include "core/network/network_providers.h"

#include "core/auth/auth_token_provider.h"
#include "core/auth/session_rejection.h"
#include "core/config/app_config.h"
#include "core/di/core_providers.h"

const Provider<QNetworkAccessManager> httpClientProvider(Unbound{"httpClientProvider"});

const Provider<QString> apiBaseUrlProvider([](Ref&) { return AppConfig::baseUrl(); });

const Provider<ApiClient> apiClientProvider([](Ref& ref) {
  // The callback holds the channel weakly, so the client does not keep it alive; a rejection after
  // it is gone is dropped.
  auto rejections = ref.watch(sessionRejectionsProvider);
  return std::make_shared<ApiClient>(*ref.watch(apiBaseUrlProvider), ref.watch(authTokenProvider),
                                     ref.watch(httpClientProvider), ref.watch(clockProvider),
                                     [weak = std::weak_ptr(rejections)](SessionRejection r) {
                                       if (auto channel = weak.lock()) channel->report(r);
                                     });
});
