#pragma once

#include <memory>
#include <vector>

#include "fake_place_routes.h"
#include "features/auth/screens/screen_fixture.h"

// A signed-in user over the fake service with the location, places and day map routes, and a
// themed window for the screens.
class PlacesFixture : public ScreenFixture {
 protected:
  FakePlaces places;
  std::vector<Subscription> kept;

  PlacesFixture() { installPlaceRoutes(service, places); }

  void startSignedIn(std::vector<Binding> extra = {}) {
    startScreens(std::move(extra));
    signIn();
    ASSERT_TRUE(settledAccess());
    service.clearRequests();
  }

  void TearDown() override {
    kept.clear();
    service.releaseHeld();
    ScreenFixture::TearDown();
  }

  // Keeps the notifier alive and waits for its first load to end.
  template <class N>
  N& loaded(const NotifierProvider<N>& provider) {
    kept.push_back(container->keep(provider));
    EXPECT_TRUE(runUntil([&] { return !container->readState(provider).isLoading(); }));
    return *container->read(provider);
  }

  static FakeService::Response failure(int status, const std::string& message = "No.") {
    return FakeService::Response::json(
        status, Json{{"error", {{"code", "test"}, {"message", message}}}}.dump());
  }
  static FakeService::Response held(FakeService::Response response) {
    response.hold = true;
    return response;
  }
};
