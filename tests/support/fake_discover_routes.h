#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fake_service.h"

// The Discover feed as the service keeps it, for tests and local runs:
// - GET /v1/discover answers the feed with the saved ids as they stand;
// - PUT /v1/discover/saved/<id> saves (first in the list), DELETE unsaves; an unknown idea 404s;
// - POST /v1/discover/events keeps every event, in order.
// A refused save or a failed feed goes through POST /_fake/next (or FakeService::enqueue).
class FakeDiscover {
 public:
  using Json = nlohmann::ordered_json;

  // The feed's body without "saved" (which the store keeps).
  void setFeed(Json feed);
  void setSaved(std::vector<std::string> ids);
  std::vector<std::string> saved() const;
  // The events reported so far, each as its JSON object.
  std::vector<Json> events() const;
  // Ideas across every tab, a pick for the user and a trending list.
  void seedForLocalRuns();

 private:
  friend void installDiscoverRoutes(FakeService& service, FakeDiscover& discover);
  bool knows(const std::string& ideaId) const;

  mutable std::mutex mutex_;
  Json feed_ = Json{{"categories", Json::array()}, {"ideas", Json::array()}};
  std::vector<std::string> saved_;
  std::vector<Json> events_;
};

// The store must outlive the service's use of it.
void installDiscoverRoutes(FakeService& service, FakeDiscover& discover);
