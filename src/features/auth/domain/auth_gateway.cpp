/*
 * Picks the Google sign-in route by platform: those listed use their own, and every other one
 * takes the browser route.
 */
#include "features/auth/domain/auth_gateway.h"

bool usesDesktopGoogleFlow(AppPlatform platform) {
  switch (platform) {
    case AppPlatform::web:
    case AppPlatform::android:
    case AppPlatform::ios:
    case AppPlatform::macos:
      return false;
    default:
      return true;
  }
}
