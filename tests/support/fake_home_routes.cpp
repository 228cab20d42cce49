#include "fake_home_routes.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;
using Response = FakeService::Response;

Response conversationOrMissing(const std::string& id) {
  if (id.empty())
    return Response::json(404,
                          Json{{"error", {{"code", "not_found"}, {"message", "None."}}}}.dump());
  return Response::json(200, Json{{"conversationId", id}}.dump());
}

}  // namespace

void FakeHome::setDrafts(std::string conversationId) {
  std::lock_guard lock(mutex_);
  drafts_ = std::move(conversationId);
}

void FakeHome::setInvites(std::string conversationId) {
  std::lock_guard lock(mutex_);
  invites_ = std::move(conversationId);
}

void FakeHome::setWhatsApp(std::string conversationId) {
  std::lock_guard lock(mutex_);
  whatsApp_ = std::move(conversationId);
}

void installHomeRoutes(FakeService& service, FakeHome& home) {
  service.on("POST", "/v1/foryou/drafts", [&home](const auto&) {
    std::lock_guard lock(home.mutex_);
    return conversationOrMissing(home.drafts_);
  });
  service.on("POST", "/v1/foryou/invites", [&home](const auto&) {
    std::lock_guard lock(home.mutex_);
    return conversationOrMissing(home.invites_);
  });
  service.on("POST", "/v1/me/whatsapp/link/catchup", [&home](const auto&) {
    std::lock_guard lock(home.mutex_);
    return Response::json(200, Json{{"conversationId", home.whatsApp_}}.dump());
  });
  service.onPrefix("POST", "/v1/foryou/pills/", [](const auto&) { return Response::empty(204); });
}
