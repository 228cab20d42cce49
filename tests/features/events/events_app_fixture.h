/*
 * Puts together the provider bindings for running the event stream as a whole against fakes, and
 * adds a recorder for reloads of the user's record. A derived test builds its ProviderContainer
 * from bindings() and then drives the shared fakes, which the fixture holds by shared pointer so
 * that test and container act on the same objects. The two small readers at the end take the
 * container as an argument, since the fixture does not own one.
 */
#pragma once

#include <vector>

#include "core/auth/session_state.h"
#include "core/di/core_providers.h"
#include "core/network/connectivity.h"
#include "core/network/network_providers.h"
#include "events_fixture.h"
#include "fake_features.h"
#include "fake_platform.h"
#include "features/events/presentation/connection_supervisor.h"
#include "features/events/presentation/events_controller.h"
#include "features/events/presentation/live_events.h"
#include "features/events/presentation/notice_provider.h"
#include "features/service_fixture.h"

class FakeMeTargets : public MeRecordTargets {
 public:
  // Mutable because the overrides that record into it are const.
  mutable std::vector<std::string> calls;
  void invalidate(ProviderContainer&) const override { calls.push_back("invalidate"); }
  void invalidateIfFailed(ProviderContainer&) const override {
    calls.push_back("invalidateIfFailed");
  }
};

// The whole stream as the application runs it: providers, dispatcher, supervisor, with the
// service, identity, clock and platform faked, and the features' handlers recording.
class EventsAppFixture : public EventsServiceFixture {
 protected:
  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  std::shared_ptr<AccountHeldBackNotifier> heldBack = std::make_shared<AccountHeldBackNotifier>();
  std::shared_ptr<FakeFeatures> features = std::make_shared<FakeFeatures>();
  std::shared_ptr<FakeLifecycle> lifecycle = std::make_shared<FakeLifecycle>();
  std::shared_ptr<FakeConnectivity> connectivity = std::make_shared<FakeConnectivity>();
  std::shared_ptr<FakeMeTargets> me = std::make_shared<FakeMeTargets>();

  // By default the held-back notifier is replaced with the fixture's own. With realAccess true
  // that binding is left out, and the provider's own implementation is used.
  std::vector<Binding> bindings(bool realAccess = false) {
    // The service, clock, identity, token and HTTP bindings come first; the stream's own are
    // appended to them.
    std::vector<Binding> list = serviceBindingsFor(service, clock, auth, tokens, http);
    list.insert(list.end(),
                {
                    bind(sharedPreferencesProvider, std::make_shared<MemoryPreferenceStore>()),
                    bind(liveEventsProvider, features->events()),
                    bind(appLifecycleProvider, lifecycle),
                    bind(connectivityGatewayProvider, connectivity),
                    bind(meRecordTargetsProvider, me),
                });
    if (!realAccess) list.push_back(bind(accountHeldBackProvider, heldBack));
    return list;
  }

  EventsConnection* live(ProviderContainer& container) {
    return container.existing(eventsConnectionProvider);
  }
  EventsStatus status(ProviderContainer& container) {
    return container.readState(eventsStatusProvider);
  }
};
