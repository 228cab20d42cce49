#pragma once

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "fake_service.h"
#include "fake_settings_routes.h"

// What the service knows of the user, for tests and local runs: the profile (its understanding
// grows with the memories held), the world with its areas, and the context import (the prompt, a
// review of a paste, and the saving of the approved facts into the settings' memories).
class FakeKnowYou {
 public:
  using Json = nlohmann::ordered_json;
  // A paste that holds this reads as nothing personal: the review finds no facts.
  static constexpr auto kNothingPersonal = "NOTHING-PERSONAL";
  static constexpr auto kPrompt =
      "List everything you know about me: who I am, the people in my life, what I like, my work, "
      "my routines and anything I'm in the middle of. One fact per line.";

  explicit FakeKnowYou(std::shared_ptr<FakeSettings> settings) : settings_(std::move(settings)) {}

  // The profile's summary; the world as the service sends it.
  void setSummary(const std::string& summary);
  void setWorld(Json areas);
  // The review's facts as the service finds them in any paste, given the memories held.
  Json reviewOf(const std::string& text) const;

  Json profile() const;
  Json world() const;
  // Stores the facts as memories (a fact that replaces one removes it first).
  Json save(const Json& facts);

  // Five areas: four known (food, travel, work, family), health without units.
  static Json demoWorld();

 private:
  std::shared_ptr<FakeSettings> settings_;
  mutable std::mutex mutex_;
  std::string summary_ =
      "You like quiet mornings, good coffee and trains over planes. You're planning a trip to "
      "Lisbon and keep Fridays for deep work.";
  Json world_ = demoWorld();
};

// Installs the profile, world and context import routes over the settings' memories; the store
// lives as long as the service's handlers.
std::shared_ptr<FakeKnowYou> installKnowYouRoutes(FakeService& service,
                                                  std::shared_ptr<FakeSettings> settings);
