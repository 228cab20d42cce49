#pragma once

#include <qcoro/qcorotask.h>

// One way of signing in with a Google account.
class GoogleFlow {
 public:
  virtual ~GoogleFlow() = default;
  // Completes when the identity platform holds the user, or quietly when the user cancelled.
  virtual QCoro::Task<> signIn() = 0;
  // Forgets the flow's own Google state, if it keeps any.
  virtual QCoro::Task<> signOut() = 0;
};
