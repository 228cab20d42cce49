#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "fake_service.h"

// Where the user is, saved places, address search and the day map as the service keeps them,
// for tests and local runs.
//
// - POST /v1/location names a point within 2 km of `here` (the point the shipped NMEA log
//   replays) with `hereLabel` and `hereCity`; any other point has no name.
// - GET /v1/maps/search suggests streets for a text that begins "ba" (eight of them), nothing for
//   other texts, and answers `enabled` false while search is off. A search whose text is held
//   waits for FakeService::releaseHeld, so an older answer can arrive after a newer one; with
//   `stagger` a shorter text answers later, for the same in a local run.
// - GET /v1/maps/place/<id> resolves a suggestion; "place-blank" has no address and
//   "place-text-lat" gives its latitude as text.
// - /v1/places: the list, add, change and delete, a new place last.
// - GET /v1/daymap?date=: a seeded day, else for a local run a busy day today (events, a routine
//   and free stretches from several sources), only free time tomorrow and an empty day without a
//   connected calendar on any other date.
//
// Failures and stale names on demand go through POST /_fake/next.
class FakePlaces {
 public:
  using Json = nlohmann::ordered_json;

  static constexpr double kHereLat = 12.9719;
  static constexpr double kHereLng = 77.6412;

  FakePlaces();

  // A few saved places, for a local run.
  void seedDemo();
  // The stored place.
  Json addPlace(const std::string& label, const std::string& emoji, const std::string& address,
                const std::string& area, const std::string& city, bool isDefault = false,
                const std::string& note = "", std::optional<std::pair<double, double>> pin = {});
  Json places() const;

  void setHereName(const std::string& label, const std::string& city);
  void setSearchEnabled(bool enabled);
  // Searches for this exact text wait for FakeService::releaseHeld.
  void holdSearch(const std::string& text);
  void setStagger(bool stagger);

  // The reply for one date ("YYYY-MM-DD").
  void setDay(const std::string& date, Json reply);
  // Makes today's busy day and tomorrow's free one from the given local date (a local run uses the
  // machine's date).
  void seedDays(int year, int month, int day);

 private:
  friend void installPlaceRoutes(FakeService&, FakePlaces&);
  FakeService::Response location(const FakeService::Request& request) const;
  FakeService::Response search(const FakeService::Request& request) const;
  FakeService::Response details(const FakeService::Request& request) const;
  FakeService::Response placesRoute(const FakeService::Request& request);
  FakeService::Response day(const FakeService::Request& request) const;

  mutable std::mutex mutex_;
  Json places_ = Json::array();
  int serial_ = 0;
  std::string hereLabel_ = "Indiranagar";
  std::string hereCity_ = "Bengaluru";
  bool searchEnabled_ = true;
  bool stagger_ = false;
  std::set<std::string> held_;
  std::map<std::string, Json> days_;
};

// Installs the routes over the store, which must outlive the service.
void installPlaceRoutes(FakeService& service, FakePlaces& store);
