/*
 * Fetches a bearer token and reduces a missing provider, a standard exception from the fetch and
 * an empty token to nullopt, so callers have one case to test for.
 */
#include "core/auth/auth_token_provider.h"

const Provider<AuthTokenProvider> authTokenProvider(Unbound{"authTokenProvider"});

QCoro::Task<std::optional<QString>> bearerToken(std::shared_ptr<AuthTokenProvider> tokens,
                                                bool forceRefresh) {
  if (!tokens) co_return std::nullopt;
  std::optional<QString> result;
  try {
    result = co_await tokens->idToken(forceRefresh);
  } catch (const std::exception&) {
    // No token to be had: the request goes without one.
    result.reset();
  }
  if (result && result->isEmpty()) result.reset();
  co_return result;
}
