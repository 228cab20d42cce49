#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "fake_service.h"

// What the fake service keeps for the signed-in user's invite, notification preferences and
// announcement. Tests change it under the mutex (or through the helpers) between requests.
struct FakeInvites : std::enable_shared_from_this<FakeInvites> {
  mutable std::mutex mutex;
  // GET /v1/invite answers these two.
  std::string code = "ADA7Q2";
  std::string url = "https://brivo.app/join/ADA7Q2";
  // GET and PATCH /v1/me/notifications; PATCH takes only JSON booleans of known keys.
  std::map<std::string, bool> notifications = {
      {"needsYou", true}, {"done", true}, {"updates", true}, {"forYou", true}};
  // GET /v1/announcement: the announcement object as JSON text, or none.
  std::optional<std::string> announcement;
  // Ids whose tap POST /v1/announcement/<id>/tapped has recorded.
  std::set<std::string> tapped;

  bool notification(const std::string& key) const;
  bool wasTapped(const std::string& id) const;
  // Shows the announcement (an object as JSON text, with at least an id) and serves its tap.
  void announce(FakeService& service, const std::string& json);
};

// Installs GET /v1/invite, GET and PATCH /v1/me/notifications, GET /v1/announcement and the tap
// of a welcome announcement; the returned state lives as long as the routes.
std::shared_ptr<FakeInvites> installInviteRoutes(FakeService& service);
