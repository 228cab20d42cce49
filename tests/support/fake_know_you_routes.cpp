/*
 * Serves a profile, a world of areas and a three-step context import, combining canned data with
 * the memories held in the shared FakeSettings. The import goes from the prompt to a review of the
 * pasted text, and then to a save that writes the chosen facts back as memories. Since profile and
 * reviewOf read those memories afresh, a save shows up in the next profile and review. mutex_
 * guards only the summary and the world; the memories are reached through settings_.
 */
#include "fake_know_you_routes.h"

#include <algorithm>

#include "fake_routes.h"

using Json = FakeKnowYou::Json;
using Request = FakeService::Request;
using Response = FakeService::Response;

using fake_routes::bodyOf;
using fake_routes::error;
using fake_routes::ok;

namespace {

// Builds a record with the id, text and createdAt keys; an empty time stays in the record as an
// empty string.
Json memory(const std::string& id, const std::string& text, const std::string& at) {
  return Json{{"id", id}, {"text", text}, {"createdAt", at}};
}

// Takes the memories by value so that a freshly built array can be moved into the unit. An empty
// action or an empty array is kept as a present but empty field.
Json unit(const std::string& topic, const std::string& statement, const std::string& action,
          double confidence, Json memories) {
  return Json{{"topic", topic},
              {"statement", statement},
              {"action", action},
              {"confidence", confidence},
              {"memories", std::move(memories)}};
}

}  // namespace

// The areas cover the sparse cases as well as the full ones: Coffee has no action and no memories,
// e2 has no time, and health has tags but neither summary nor units. Json::array is spelled out
// because the library turns a braced list of pairs that begin with a string into an object, and
// empty braces into null.
Json FakeKnowYou::demoWorld() {
  return Json::array({
      {{"key", "food"},
       {"title", "Food"},
       {"summary", "Vegetarian most days, fish now and then; loves a strong flat white."},
       {"tags", Json::array({{{"label", "Vegetarian"}, {"icon", "leaf"}},
                             {{"label", "Flat white"}, {"icon", "coffee"}},
                             {{"label", "Pizza Fridays"}, {"icon", "pizza"}}})},
       {"affinity", Json::array({"Green Cafe", "Dishoom", "Pret"})},
       {"units",
        Json::array({unit("Diet", "Eats vegetarian, with fish now and then.",
                          "I suggest vegetarian places first and flag fish dishes.", 0.92,
                          Json::array({memory("m1", "I'm vegetarian, but I eat fish now and then.",
                                              "2024-04-12T08:30:00Z")})),
                     unit("Coffee", "Starts the day with a flat white.", "", 0.64, Json::array()),
                     unit("Dining out", "Books tables for two on Fridays.",
                          "I look for tables on Friday evenings.", 0.81,
                          Json::array({memory("e1", "Booked Dishoom for two, Friday 7pm.",
                                              "2024-04-26T18:00:00Z"),
                                       memory("e2", "Friday is our night out.", "")}))})}},
      {{"key", "travel"},
       {"title", "Travel"},
       {"summary", "Prefers trains, and aisle seats when flying."},
       {"tags", Json::array({{{"label", "Aisle seat"}, {"icon", "seat"}},
                             {{"label", "Trains"}, {"icon", "car"}}})},
       {"affinity", Json::array({"Eurostar"})},
       {"units",
        Json::array({unit(
            "Seats", "Takes an aisle seat on long flights.",
            "I pick aisle seats when I book flights.", 0.88,
            Json::array({memory("m3", "I prefer aisle seats on flights longer than two hours.",
                                "2024-04-28T07:45:00Z")}))})}},
      {{"key", "work"},
       {"title", "Work"},
       {"summary", "Keeps Fridays free of meetings for deep work."},
       {"tags", Json::array({{{"label", "Deep work"}, {"icon", "briefcase"}}})},
       {"affinity", Json::array()},
       {"units", Json::array({unit("Focus", "Keeps Fridays free of meetings.",
                                   "I don't book meetings on Fridays.", 0.55, Json::array())})}},
      {{"key", "family"},
       {"title", "Family"},
       {"summary", "Partner Sam; anniversary on 14 June."},
       {"tags", Json::array({{{"label", "Sam"}, {"icon", "heart"}}})},
       {"affinity", Json::array()},
       {"units",
        Json::array({unit(
            "Dates", "Celebrates the anniversary on 14 June.", "I remind you a week before.", 0.97,
            Json::array({memory("m2", "My partner is Sam; our anniversary is on 14 June.",
                                "2024-04-20T19:05:00Z")}))})}},
      {{"key", "health"},
       {"title", "Health"},
       {"summary", ""},
       {"tags", Json::array({{{"label", "Swimming"}, {"icon", "swim"}}})},
       {"affinity", Json::array()},
       {"units", Json::array()}},
  });
}

void FakeKnowYou::setSummary(const std::string& summary) {
  std::lock_guard lock(mutex_);
  summary_ = summary;
}

// Replaces all areas at once and does not check their shape; world() sends them just as given. The
// profile's counts do not follow from them.
void FakeKnowYou::setWorld(Json areas) {
  std::lock_guard lock(mutex_);
  world_ = std::move(areas);
}

// Understanding starts at 20 and gains 9 for each memory, capped at 100: none gives 20, three give
// 47, eight give 92, and nine would give 101 and so give 100. The counts of places and apps are
// fixed.
Json FakeKnowYou::profile() const {
  // Read before mutex_ is taken, so the settings are not called while this lock is held.
  const Json memories = settings_->list("memories");
  std::lock_guard lock(mutex_);
  // Every memory teaches a little more.
  const int understanding = std::min(100, 20 + 9 * int(memories.size()));
  return Json{{"summary", summary_},
              {"understanding", understanding},
              {"learned", memories},
              {"counts", {{"memories", memories.size()}, {"places", 2}, {"apps", 1}}}};
}

Json FakeKnowYou::world() const {
  std::lock_guard lock(mutex_);
  return Json{{"areas", world_}};
}

// Apart from the marker, the text has no influence on the result: five fixed facts come back, plus
// up to two that depend on the memories held. No lock is needed because neither summary_ nor
// world_ is touched.
Json FakeKnowYou::reviewOf(const std::string& text) const {
  // The marker may stand anywhere in the paste, and it is checked before the memories are read.
  if (text.find(kNothingPersonal) != std::string::npos)
    return Json{{"items", Json::array()}, {"excludedSecrets", 0}, {"limitations", ""}};
  const Json memories = settings_->list("memories");
  // The oldest memory held is the one the paste contradicts, the newest the one it repeats.
  const Json oldest = memories.empty() ? Json() : memories.back();
  // With a single memory, front and back are the same entry, so f6 and f7 both refer to it. With
  // none, both values are null and the is_object checks below leave those facts out.
  const Json newest = memories.empty() ? Json() : memories.front();
  // Between them these five show the certainties confirmed, inferred and uncertain, one sensitive
  // fact (f4) and one with a date (f3). Their ids stay the same from one review to the next.
  Json items = Json::array({
      {{"id", "f1"},
       {"text", "Lives in Leeds with their partner Sam."},
       {"category", "profile"},
       {"certainty", "confirmed"},
       {"sensitive", false}},
      {{"id", "f2"},
       {"text", "Has a younger sister, Maya, who lives in Bristol."},
       {"category", "people"},
       {"certainty", "confirmed"},
       {"sensitive", false}},
      {{"id", "f3"},
       {"text", "Is training for a half marathon in October."},
       {"category", "goals"},
       {"certainty", "inferred"},
       {"sensitive", false},
       {"date", "2024"}},
      {{"id", "f4"},
       {"text", "Takes medication for asthma."},
       {"category", "profile"},
       {"certainty", "confirmed"},
       {"sensitive", true}},
      {{"id", "f5"},
       {"text", "Works as a product designer at a small studio."},
       {"category", "work"},
       {"certainty", "uncertain"},
       {"sensitive", false}},
  });
  // The whole memory is embedded, not just its id, so the answer carries the old text beside the
  // new one. To replace it, save expects the memory's id as a string under "replaces".
  if (oldest.is_object())
    items.push_back({{"id", "f6"},
                     {"text", "Eats meat again since last spring."},
                     {"category", "preferences"},
                     {"certainty", "confirmed"},
                     {"sensitive", false},
                     {"conflictsWith", oldest}});
  // Repeats the memory's own text, so the fact and its duplicateOf entry read the same.
  if (newest.is_object())
    items.push_back({{"id", "f7"},
                     {"text", newest.value("text", std::string())},
                     {"category", "preferences"},
                     {"certainty", "confirmed"},
                     {"sensitive", false},
                     {"duplicateOf", newest}});
  return Json{{"items", std::move(items)},
              {"excludedSecrets", 2},
              {"limitations", "Only what the answer said about the last two years."}};
}

// Works through the facts in order and returns what addMemory gave for each one stored. The result
// can be shorter than the input, because unusable entries are passed over without failing the
// rest.
Json FakeKnowYou::save(const Json& facts) {
  Json saved = Json::array();
  for (const Json& fact : facts) {
    // The type checks come before the get calls, which would throw on a value that is not a
    // string.
    if (!fact.is_object() || !fact.contains("text") || !fact["text"].is_string()) continue;
    // A "replaces" that is absent or not a string removes nothing, and the fact is still added as
    // a new memory.
    if (fact.contains("replaces") && fact["replaces"].is_string())
      settings_->remove("memories", fact["replaces"].get<std::string>());
    saved.push_back(settings_->addMemory(fact["text"].get<std::string>()));
  }
  return saved;
}

// Each handler that needs the store captures the shared_ptr by value, so the store and the
// settings it holds outlive this call even if the caller drops the returned pointer.
std::shared_ptr<FakeKnowYou> installKnowYouRoutes(FakeService& service,
                                                  std::shared_ptr<FakeSettings> settings) {
  auto store = std::make_shared<FakeKnowYou>(std::move(settings));
  service.on("GET", "/v1/me/profile", [store](const Request&) { return ok(store->profile()); });
  service.on("GET", "/v1/me/world", [store](const Request&) { return ok(store->world()); });
  service.on("GET", "/v1/memories/import/prompt", [](const Request&) {
    return ok(Json{{"prompt", FakeKnowYou::kPrompt}});
  });
  service.on("POST", "/v1/memories/import/review", [store](const Request& request) {
    const Json body = bodyOf(request);
    const std::string text = body.value("text", std::string());
    // A missing text falls back to the empty string, so it is refused in the same way as an empty
    // paste.
    if (text.empty()) return error(400, "invalid", "Paste what your other AI said.");
    return ok(store->reviewOf(text));
  });
  service.on("POST", "/v1/memories/import/save", [store](const Request& request) {
    const Json body = bodyOf(request);
    const auto facts = body.find("facts");
    // The order matters: facts may only be dereferenced once it is known not to be end(). An array
    // that holds only unusable entries passes this check and answers with an empty "saved" list.
    if (facts == body.end() || !facts->is_array() || facts->empty())
      return error(400, "invalid", "Send the facts to save.");
    return ok(Json{{"saved", store->save(*facts)}});
  });
  return store;
}
