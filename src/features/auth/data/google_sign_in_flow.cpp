/*
 * Fails each sign-in with a SignInException when the task is awaited; signOut does nothing.
 */
#include "features/auth/data/google_sign_in_flow.h"

#include "core/errors/app_exception.h"

QCoro::Task<> GoogleSignInFlow::signIn() {
  throw SignInException(QStringLiteral("Google Sign-In isn’t available on this device."));
  co_return;
}

QCoro::Task<> GoogleSignInFlow::signOut() { co_return; }
