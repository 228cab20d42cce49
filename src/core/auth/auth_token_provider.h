#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "core/di/provider_container.h"

// The signed-in user's identity token, or nothing when nobody is signed in. With forceRefresh
// the source fetches a fresh token instead of answering a cached one.
class AuthTokenProvider {
 public:
  virtual ~AuthTokenProvider() = default;
  virtual QCoro::Task<std::optional<QString>> idToken(bool forceRefresh = false) = 0;
};

// Bound at start-up to the auth service.
extern const Provider<AuthTokenProvider> authTokenProvider;
