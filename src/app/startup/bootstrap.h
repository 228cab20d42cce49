#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/startup/brivo_host.h"
#include "core/analytics/start_analytics.h"
#include "core/di/provider_container.h"
#include "features/auth/data/google_desktop_sign_in_flow.h"
#include "platform/firebase/firebase_auth_client.h"

class BrivoApp;

// What start-up may be given instead of the running build's own services (tests and the local
// development loop use these).
struct StartupOptions {
  // The configuration check and the Firebase project; default: this build's own.
  std::function<std::optional<QString>()> configError;
  std::optional<FirebaseOptions> firebase;
  std::shared_ptr<PreferenceStore> preferences;  // default: the user's settings file
  std::shared_ptr<SecretStore> secrets;          // default: the system keychain
  std::optional<FirebaseAuthClient::Endpoints> firebaseEndpoints;
  std::optional<QString> remoteConfigEndpoint;
  std::optional<GoogleDesktopSignInFlow::Settings> google;  // Google's hosts and client
  std::optional<AnalyticsStartOptions> analytics;
  std::shared_ptr<Clock> clock;  // default: the system clock
  // Appended after start-up's own bindings (a later binding of a provider does not replace an
  // earlier one, so these are for providers start-up leaves alone, such as the base address).
  std::vector<Binding> extraBindings;
  // Called with the application object once it is shown.
  std::function<void(BrivoApp*)> started;
};

// The start-up sequence: the configuration check, Firebase and the identity client, analytics,
// the remote switches, the preference store, the auth service, then the application object in
// one provider container, inside the host's content area.
QCoro::Task<> bootstrap(BrivoHost host, StartupOptions options = {});
