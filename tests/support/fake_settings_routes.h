#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fake_service.h"

// The user's settings as the service keeps them, for tests and local runs: memories, rules,
// routines, site passwords and saved sign-ins, each a list of records in the service's order (a
// new one first). A password is checked for presence and then dropped: it is never kept and
// never sent back. Seeds may be added from the test's thread while the routes serve.
class FakeSettings {
 public:
  using Json = nlohmann::ordered_json;
  static constexpr auto kCreatedAt = "2024-05-01T10:00:00Z";

  // A few of each, for a local run.
  void seedDemo();

  // Seeds, each returning the stored record.
  Json addMemory(const std::string& text, const std::string& createdAt = kCreatedAt);
  Json addRule(const std::string& action, const std::string& decision);
  Json addRoutine(const std::string& name, const std::string& instruction,
                  const std::string& schedule, bool enabled = true,
                  std::optional<std::string> conversationId = std::nullopt,
                  std::optional<std::string> nextRunAt = std::nullopt);
  Json addPassword(const std::string& site, const std::string& username,
                   const std::string& store = "local",
                   std::optional<std::string> note = std::nullopt);
  Json addSession(const std::string& site, const std::string& store = "local",
                  const std::string& savedAt = kCreatedAt);
  void setSessionsEnabled(bool enabled);
  // Removes the record with the id from an area's list; false when none has it.
  bool remove(const std::string& area, const std::string& id);
  // Marks a routine as made for a trusted person or place, as a routine posted with its
  // connectionId is.
  void linkRoutine(const std::string& routineId, const std::string& connectionId);
  // The next record added to any list takes this id (an id with a slash, say).
  void setNextId(const std::string& id);

  // The stored list of an area: "memories", "rules", "routines", "passwords", "sessions".
  Json list(const std::string& area) const;

 private:
  friend std::shared_ptr<FakeSettings> installSettingsRoutes(FakeService&, bool);
  Json addLocked(const std::string& area, const std::string& idPrefix, Json record);
  Json* findLocked(const std::string& area, const std::string& id);

  mutable std::mutex mutex_;
  std::map<std::string, Json> lists_;
  bool sessionsEnabled_ = true;
  int serial_ = 0;
  std::optional<std::string> nextId_;
};

// Installs the routes of the five areas and returns their store, which the routes share (it
// lives as long as the service). With `demo` the store starts with a few of each.
std::shared_ptr<FakeSettings> installSettingsRoutes(FakeService& service, bool demo = false);
