/*
 * Ties product analytics to the sign-in state in two independent objects. AnalyticsIdentity turns
 * session changes into identify, sign-in and sign-out calls, using remembered_ to tell a real
 * change from a repeat. AnalyticsProfile forwards the connected-profile properties, using
 * lastSent_ in the same way. Both do their work through the container's analyticsProvider.
 */
#include "app/startup/analytics_identity.h"

#include <QTimer>

#include "core/analytics/analytics.h"
#include "core/analytics/connected_profile.h"
#include "core/analytics/product_events.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/utils/json.h"
#include "features/auth/presentation/providers/auth_providers.h"

const Provider<std::optional<Json>> connectedProfileProvider([](Ref& ref) -> std::optional<Json> {
  if (!ref.watchState(currentUidProvider)) return std::nullopt;
  // Apps, saved sign-ins, connections and call forwarding join here as they are built;
  // until then they are unknown and leave their keys out.
  return connectedProfile(ConnectedProfileInput{});
});

AnalyticsIdentity::AnalyticsIdentity(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
  session_ = container_.listen(authSessionProvider, [this](const std::optional<AuthSession>& s) {
    detach(sync(s), "analytics identity");
  });
  // Once more after the first frame, for a user already signed in at start.
  QTimer::singleShot(0, this, [this] {
    detach(sync(container_.readState(authSessionProvider)), "analytics identity");
  });
}

// May run twice for one session, from the listener and from the start-up call; the second run
// finds remembered_ already set and does nothing.
QCoro::Task<> AnalyticsIdentity::sync(std::optional<AuthSession> session) {
  auto analytics = container_.read(analyticsProvider);
  if (session && session->userId != remembered_) {
    // Read before remembered_ is overwritten. Going straight from user A to user B identifies B
    // but tracks no signed_in, since A was still remembered.
    const bool firstSignIn = !remembered_.has_value();
    remembered_ = session->userId;
    Json setOnce = {{"first_seen_at", iso(container_.read(clockProvider)->now()).toStdString()}};
    Json set = Json::object();
    if (session->email) set["email"] = session->email->toStdString();
    if (session->name) set["name"] = session->name->toStdString();
    set["dev_login"] = false;
    analytics->identify(session->userId, setOnce, set);
    if (firstSignIn) track(*analytics, QStringLiteral("signed_in"));
    co_return;
  }
  if (!session && remembered_) {
    // Forgotten before waiting, so a change meanwhile is handled once.
    remembered_.reset();
    analytics->capture(QStringLiteral("signed_out"));
    co_await analytics->reset();
  }
}

AnalyticsProfile::AnalyticsProfile(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container) {
  profile_ = container_.listen(
      connectedProfileProvider,
      [this](const std::shared_ptr<std::optional<Json>>& p) { handle(*p); }, Fire::now);
}

void AnalyticsProfile::handle(const std::optional<Json>& profile) {
  if (!profile) {
    // Clearing this lets the same user's unchanged properties be sent again after the next
    // sign-in.
    lastSent_.reset();
    return;
  }
  if (profile->empty()) return;
  // The user id is part of the comparison, so two users with equal properties each get theirs
  // sent.
  auto next = std::make_pair(container_.readState(currentUidProvider), *profile);
  if (lastSent_ == next) return;
  lastSent_ = next;
  container_.read(analyticsProvider)->setPersonProperties(*profile);
}
