#pragma once

#include <exception>
#include <memory>
#include <optional>

#include "core/utils/clock.h"
#include "fake_place_routes.h"
#include "features/location/data/device_location.h"

// The device's position, scripted by the test: what access reads, what a fix gives (after an
// optional wait on the test's clock), and what the user answers when a fix has to ask.
class FakeDeviceLocation final : public DeviceLocation {
 public:
  explicit FakeDeviceLocation(std::shared_ptr<Clock> clock = nullptr) : clock_(std::move(clock)) {}

  LocationAccess accessAnswer = LocationAccess::granted;
  // The fix given; the point the shipped NMEA log replays unless changed.
  GeoPoint fix{FakePlaces::kHereLat, FakePlaces::kHereLng, 15};
  // Raised by a fix instead, when set.
  std::exception_ptr failure;
  // With undecided access a fix asks; a refusal raises LocationDenied(denied) and leaves access
  // undecided, a yes grants it.
  bool userAllows = true;
  // How long a fix takes on the clock.
  Clock::Duration fixTakes{0};

  int accessReads = 0;
  int fixes = 0;
  int prompts = 0;

  QCoro::Task<LocationAccess> access() override {
    ++accessReads;
    co_return accessAnswer;
  }

  QCoro::Task<GeoPoint> current() override {
    ++fixes;
    if (accessAnswer == LocationAccess::off || accessAnswer == LocationAccess::denied)
      throw LocationDenied(accessAnswer);
    if (accessAnswer == LocationAccess::undecided) {
      ++prompts;
      if (!userAllows) throw LocationDenied(LocationAccess::denied);
      accessAnswer = LocationAccess::granted;
    }
    if (clock_ && fixTakes.count() > 0) co_await clock_->sleep(fixTakes);
    if (failure) std::rethrow_exception(failure);
    const GeoPoint point = fix;
    co_return point;
  }

  QCoro::Task<std::optional<QString>> streetAddress(GeoPoint) override { co_return std::nullopt; }

 private:
  std::shared_ptr<Clock> clock_;
};
