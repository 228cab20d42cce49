/*
 * Decides, without keeping state, whether a location may be shown or where the user goes instead.
 * An invite code in the location is returned whatever the redirect, so it survives being sent to
 * sign in.
 */
#include "app/router/redirect_guard.h"

#include "core/navigation/deep_links.h"
#include "core/navigation/route_location.h"

namespace {

std::optional<QString> unless(const QString& path, const QString& target) {
  if (path == target) return std::nullopt;
  return target;
}

// The first rule that applies wins, so links wait until sign-in, access and onboarding are
// settled. A user not yet onboarded at "/waitlist" gets "/" here, and the next pass of
// AppRouter::resolve turns "/" into "/onboarding".
std::optional<QString> decide(const RedirectInputs& in, const QString& path,
                              const std::optional<QString>& linkTarget) {
  if (!in.signedIn) return unless(path, "/login");
  if (in.access == AccessValue::heldBack) return unless(path, "/waitlist");
  // The login screen shows its own wait while the access is still being worked out.
  if (path == "/login" && in.accessLoading) return std::nullopt;
  if (path == "/waitlist") return QStringLiteral("/");
  if (!in.onboarded) return unless(path, "/onboarding");
  if (path == "/onboarding") return QStringLiteral("/");
  if (linkTarget) return linkTarget;
  if (path == "/login") return QStringLiteral("/");
  return std::nullopt;
}

}  // namespace

RedirectDecision redirectGuard(const RedirectInputs& inputs, const QUrl& location) {
  RedirectDecision decision;
  decision.inviteCode = joinLinkCode(location);
  const auto linkTarget = deepLinkLocation(location);
  const QString path = RouteLocation::parse(location.toString(QUrl::FullyEncoded)).path;
  decision.redirect = decide(inputs, path, linkTarget);
  return decision;
}
