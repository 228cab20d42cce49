#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fake_service.h"

// What the fake service's route files share: the service's answers, a request's body and its
// texts, a path's segments and the check that a test-only route was called from this machine.
namespace fake_routes {

// {"error": {"code", "message"}} with the status.
FakeService::Response error(int status, const std::string& code, const std::string& message);
// The request's body as an object; anything else reads as an empty one.
nlohmann::ordered_json bodyOf(const FakeService::Request& request);
// The body as a 200 answer (or another status).
FakeService::Response ok(const nlohmann::ordered_json& body, int status = 200);
// The service's answer for an id it does not know.
FakeService::Response notFound();
// The text at the key, or the fallback when it is missing or not a text.
std::string textOf(const nlohmann::ordered_json& body, const char* key,
                   const std::string& fallback = {});
// The text in lower case (ASCII letters only, as the fake's matching needs).
std::string lower(std::string text);
// The segments of the path as sent (without its query), each decoded on its own: an id holding
// "/" stays one segment.
std::vector<std::string> segmentsOf(const std::string& target);
bool fromLoopback(const FakeService::Request& request);

}  // namespace fake_routes
