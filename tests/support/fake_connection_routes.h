#pragma once

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fake_service.h"

class FakeConversations;
class FakeSettings;

// The user's trusted people and places as the service keeps them, for tests and local runs: the
// connections (a new one first), their activity and the categories. Seeds may be added from the
// test's thread while the routes serve.
class FakeConnections {
 public:
  using Json = nlohmann::ordered_json;

  // The ten categories a new user has.
  static std::vector<std::string> defaultCategories();

  // A connection record; missing keys take the defaults of a new entry. Its id is "p" and a
  // number unless given.
  Json add(Json connection);
  // An activity entry of the connection, newest first; its id is "a" and a number unless given.
  Json addActivity(const std::string& connectionId, Json entry);
  void setCategories(std::vector<std::string> categories);

  Json connection(const std::string& id) const;
  Json activityOf(const std::string& connectionId) const;
  std::vector<std::string> categories() const;

  // A person, a business with quiet hours, a disconnected one, two that share a number and a
  // request that waits for a hand-off.
  void seedForLocalRuns();

 private:
  friend std::shared_ptr<FakeConnections> installConnectionRoutes(FakeService&, FakeConversations*,
                                                                  std::shared_ptr<FakeSettings>);
  Json* findLocked(const std::string& id);
  Json* findActivityLocked(const std::string& id);
  Json detailLocked(const Json& connection) const;
  FakeService::Response ask(const std::string& id, const Json& body);

  mutable std::mutex mutex_;
  std::vector<Json> connections_;
  std::vector<Json> activity_;  // every entry, each with its "connectionId"
  std::vector<std::string> categories_ = defaultCategories();
  std::vector<std::pair<std::string, std::string>> asked_;  // client id, conversation id
  FakeConversations* conversations_ = nullptr;
  std::shared_ptr<FakeSettings> settings_;
  int serial_ = 0;
};

// The routes under /v1/connections over a store they share, which is returned:
//   GET and POST /v1/connections; GET, PATCH and DELETE /v1/connections/<id>;
//   POST /v1/connections/<id>/merge ({"from"}), /activity (a hand-off) and /ask ({"text",
//   "clientId"}); POST /v1/connections/categories ({"name"}); PATCH
//   /v1/connections/activity/<id> ({"dismissed"});
//   POST /v1/connections/parse, which reads a sentence about a person or place the way the
//   service does, well enough for tests and local runs: the phone is the first run of digits
//   (with "+", spaces and dashes) that holds at least 7 digits; the name is the first
//   capitalised word after the sentence's first word; the role the words between "my" and "is";
//   a place's word (a studio, a clinic…) makes a business, and a role or place word its category.
// `ask` opens a conversation in `conversations` when given (a repeated client id answers the same
// one); a connection's routines are the settings' routines made for it when `settings` is given.
std::shared_ptr<FakeConnections> installConnectionRoutes(
    FakeService& service, FakeConversations* conversations = nullptr,
    std::shared_ptr<FakeSettings> settings = nullptr);
