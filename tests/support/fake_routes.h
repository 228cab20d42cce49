#pragma once

#include <string>
#include <vector>

#include "fake_service.h"

// What the fake service's route files share: the service's error body, a path's segments and
// the check that a test-only route was called from this machine.
namespace fake_routes {

// {"error": {"code", "message"}} with the status.
FakeService::Response error(int status, const std::string& code, const std::string& message);
// The segments of the path as sent (without its query), each decoded on its own: an id holding
// "/" stays one segment.
std::vector<std::string> segmentsOf(const std::string& target);
bool fromLoopback(const FakeService::Request& request);

}  // namespace fake_routes
