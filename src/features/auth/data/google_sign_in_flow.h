#pragma once

#include <memory>

#include "features/auth/data/google_flow.h"

class FirebaseAuthClient;

// Google sign-in through a platform's Google Sign-In plug-in. The gateway takes it only where the
// desktop flow does not apply; no such plug-in exists on the desktop platforms this client is
// built for, so here it can only say so.
class GoogleSignInFlow final : public GoogleFlow {
 public:
  explicit GoogleSignInFlow(std::shared_ptr<FirebaseAuthClient> client)
      : client_(std::move(client)) {}

  QCoro::Task<> signIn() override;
  QCoro::Task<> signOut() override;

 private:
  std::shared_ptr<FirebaseAuthClient> client_;
};
