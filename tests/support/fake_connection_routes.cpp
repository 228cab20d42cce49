#include "fake_connection_routes.h"

#include <cctype>
#include <nlohmann/json.hpp>
#include <regex>

namespace {

using Json = nlohmann::ordered_json;

std::string phoneIn(const std::string& text) {
  static const std::regex run(R"(\+?[0-9][0-9 \-]{5,}[0-9])");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), run); it != std::sregex_iterator();
       ++it) {
    const std::string found = it->str();
    int digits = 0;
    for (char c : found) digits += std::isdigit(static_cast<unsigned char>(c)) ? 1 : 0;
    if (digits >= 7) return found;
  }
  return {};
}

std::string nameIn(const std::string& text) {
  static const std::regex word(R"([A-Za-z]+)");
  bool first = true;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator();
       ++it) {
    const std::string found = it->str();
    if (!first && std::isupper(static_cast<unsigned char>(found[0]))) return found;
    first = false;
  }
  return {};
}

}  // namespace

void installConnectionRoutes(FakeService& service) {
  service.on("POST", "/v1/connections/parse", [](const FakeService::Request& r) {
    const Json body = Json::parse(r.body, nullptr, false);
    const std::string text = body.is_object() && body.value("text", Json()).is_string()
                                 ? body["text"].get<std::string>()
                                 : std::string();
    Json reply = Json::object();
    if (const std::string name = nameIn(text); !name.empty()) reply["name"] = name;
    if (const std::string phone = phoneIn(text); !phone.empty()) reply["phone"] = phone;
    return FakeService::Response::json(200, reply.dump());
  });
}
