#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"

// The signed-in user's identity token, or nothing when nobody is signed in. With forceRefresh
// the source fetches a fresh token instead of answering a cached one.
class AuthTokenProvider {
 public:
  virtual ~AuthTokenProvider() = default;
  virtual QCoro::Task<std::optional<QString>> idToken(bool forceRefresh = false) = 0;
};

// The token a request to the service carries, or nothing: nobody is signed in, the token is empty,
// or the source failed (the request then goes without one and the service answers for itself).
QCoro::Task<std::optional<QString>> bearerToken(std::shared_ptr<AuthTokenProvider> tokens,
                                                bool forceRefresh = false);

// Bound at start-up to the auth service.
extern const Provider<AuthTokenProvider> authTokenProvider;
