/*
 * Builds JSON answers and reads parts of a request for the route handlers, keeping no state. Input
 * that does not fit reads as an empty object or a fallback text instead of throwing, so a handler
 * can word its own error.
 */
#include "fake_routes.h"

#include <QByteArray>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <sstream>

namespace fake_routes {

FakeService::Response error(int status, const std::string& code, const std::string& message) {
  return FakeService::Response::json(
      status, nlohmann::ordered_json{{"error", {{"code", code}, {"message", message}}}}.dump());
}

FakeService::Response ok(const nlohmann::ordered_json& body, int status) {
  return FakeService::Response::json(status, body.dump());
}

FakeService::Response notFound() { return error(404, "not_found", "That no longer exists."); }

nlohmann::ordered_json bodyOf(const FakeService::Request& request) {
  // The last argument turns parse exceptions off: bad or empty input yields a discarded value,
  // which is not an object.
  nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(request.body, nullptr, false);
  return parsed.is_object() ? parsed : nlohmann::ordered_json::object();
}

std::string textOf(const nlohmann::ordered_json& body, const char* key,
                   const std::string& fallback) {
  const auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : fallback;
}

std::string lower(std::string text) {
  // Plain char can be negative for UTF-8 bytes, and tolower is undefined for those.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::vector<std::string> segmentsOf(const std::string& target) {
  std::vector<std::string> out;
  std::stringstream in(target.substr(0, target.find('?')));
  std::string part;
  // Splitting comes before decoding: "/v1//a%2Fb?x=1" gives "v1" and "a/b".
  while (std::getline(in, part, '/'))
    if (!part.empty())
      out.push_back(QUrl::fromPercentEncoding(QByteArray::fromStdString(part)).toStdString());
  return out;
}

bool fromLoopback(const FakeService::Request& request) {
  const std::string peer = request.header("REMOTE_ADDR");
  return peer == "127.0.0.1" || peer == "::1" || peer == "::ffff:127.0.0.1";
}

}  // namespace fake_routes
