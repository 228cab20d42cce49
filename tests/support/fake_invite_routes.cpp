/*
 * Answers the invite, notification preference and announcement endpoints from one in-memory state
 * that tests can read and change between requests. installInviteRoutes creates that state in a
 * shared_ptr and its handlers hold copies, so it stays alive with them. announce stores an
 * announcement and adds the POST route that records its tap; the GET handler then merges that
 * record into its answer. Handlers and helpers share one mutex, which is not recursive.
 */
#include "fake_invite_routes.h"

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;
using Response = FakeService::Response;

namespace {

constexpr auto kWelcome =
    R"({"id":"welcome-1","label":"New","message":"Brivo can now book a table for you.",)"
    R"("iconUrl":"https://brivo.app/icons/sparkles.png","tapped":false})";

Response badRequest(const std::string& message) {
  return Response::json(400,
                        Json{{"error", {{"code", "bad_request"}, {"message", message}}}}.dump());
}

// Takes no lock: the caller must already hold state.mutex. The key list fixes the order of the
// answer, since ordered_json keeps insertion order while the map would give done, forYou,
// needsYou, updates.
Json prefsOf(const FakeInvites& state) {
  Json out = Json::object();
  for (const char* key : {"needsYou", "done", "updates", "forYou"})
    out[key] = state.notifications.at(key);
  return out;
}

// Request paths arrive decoded, so the id appears as it is.
std::string tapPath(const std::string& id) { return "/v1/announcement/" + id + "/tapped"; }

}  // namespace

bool FakeInvites::notification(const std::string& key) const {
  std::lock_guard lock(mutex);
  return notifications.at(key);
}

bool FakeInvites::wasTapped(const std::string& id) const {
  std::lock_guard lock(mutex);
  return tapped.count(id) > 0;
}

// Needs an object owned by a shared_ptr, because shared_from_this throws otherwise. Parsing comes
// first, so malformed text throws before the current announcement is replaced.
void FakeInvites::announce(FakeService& service, const std::string& json) {
  const Json parsed = Json::parse(json);
  {
    std::lock_guard lock(mutex);
    announcement = json;
  }
  const std::string id = parsed.at("id").get<std::string>();
  service.on("POST", tapPath(id), [self = shared_from_this(), id](const FakeService::Request&) {
    std::lock_guard lock(self->mutex);
    self->tapped.insert(id);
    return Response::json(200, "{}");
  });
}

std::shared_ptr<FakeInvites> installInviteRoutes(FakeService& service) {
  auto state = std::make_shared<FakeInvites>();
  service.on("GET", "/v1/invite", [state](const FakeService::Request&) {
    std::lock_guard lock(state->mutex);
    return Response::json(200, Json{{"code", state->code}, {"url", state->url}}.dump());
  });
  service.on("GET", "/v1/me/notifications", [state](const FakeService::Request&) {
    std::lock_guard lock(state->mutex);
    return Response::json(200, prefsOf(*state).dump());
  });
  service.on("PATCH", "/v1/me/notifications", [state](const FakeService::Request& request) {
    // With exceptions turned off, malformed text parses to a discarded value, which fails
    // is_object and gets the 400.
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object() || body.empty()) return badRequest("Send one preference.");
    std::lock_guard lock(state->mutex);
    for (const auto& [key, value] : body.items()) {
      if (!state->notifications.count(key) || !value.is_boolean())
        return badRequest("Unknown preference.");
    }
    // Writes start only after the loop above has accepted the whole body, so
    // {"done":false,"x":true} answers 400 and leaves done as it was.
    for (const auto& [key, value] : body.items()) state->notifications[key] = value.get<bool>();
    return Response::json(200, prefsOf(*state).dump());
  });
  service.on("GET", "/v1/announcement", [state](const FakeService::Request&) {
    std::lock_guard lock(state->mutex);
    if (!state->announcement) return Response::json(200, R"({"announcement":null})");
    Json announcement = Json::parse(*state->announcement);
    // The tap is marked on the parsed copy; the stored text keeps the value it was announced with.
    if (announcement.contains("id") && state->tapped.count(announcement["id"].get<std::string>()))
      announcement["tapped"] = true;
    return Response::json(200, Json{{"announcement", announcement}}.dump());
  });
  state->announce(service, kWelcome);
  return state;
}
