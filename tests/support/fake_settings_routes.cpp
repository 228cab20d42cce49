/*
 * Keeps an in-memory store of settings records and answers the HTTP routes that list, add, change
 * and delete them. A request reaches a lambda registered on the service, which splits ids out of
 * the raw target, then either calls a public method that takes the store's mutex itself or locks
 * the mutex and edits a record through findLocked. The two must not be mixed: the mutex is not
 * recursive, so calling a public method while holding it would hang. Records live as JSON arrays
 * in one map keyed by area name, and ids in every area come from one shared counter.
 */
#include "fake_settings_routes.h"

#include <QByteArray>

#include "fake_routes.h"

using Json = FakeSettings::Json;
using Request = FakeService::Request;
using Response = FakeService::Response;
using fake_routes::bodyOf;
using fake_routes::error;
using fake_routes::notFound;
using fake_routes::ok;
using fake_routes::textOf;

namespace {

constexpr auto kMemories = "/v1/memories";
constexpr auto kRules = "/v1/rules";
constexpr auto kRoutines = "/v1/routines";
constexpr auto kPasswords = "/v1/passwords";
constexpr auto kSessions = "/v1/browser/sessions";

// The encoded segments after a collection's path, decoded one by one: an id holding "/" arrives
// as one segment ("a%2Fb").
std::vector<std::string> settingsSegments(const Request& request, const std::string& collection) {
  // Works on the target rather than the decoded path, because an encoded slash must still be told
  // apart from a separator. With no query, find gives npos and substr keeps the whole target.
  std::string path = request.target.substr(0, request.target.find('?'));
  std::vector<std::string> out;
  // An empty result means the target is not below this collection. Callers check the number of
  // segments before they index into it.
  if (path.rfind(collection + "/", 0) != 0) return out;
  path = path.substr(collection.size() + 1);
  size_t start = 0;
  // The test is <= so that an empty remainder still gives one empty segment: "/v1/memories/"
  // yields {""}, which then matches no stored id unless one is empty. "/v1/routines/rt7/run"
  // yields {"rt7", "run"}.
  while (start <= path.size()) {
    const size_t end = path.find('/', start);
    const std::string piece =
        path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Decoding comes after the split, so a slash that appears here stays inside its segment.
    out.push_back(QByteArray::fromPercentEncoding(QByteArray::fromStdString(piece)).toStdString());
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace

// The caller must hold mutex_. A preset id is used once and leaves serial_ untouched; otherwise
// the counter moves on whatever the area, so a memory "m1" followed by a rule gives "r2".
Json FakeSettings::addLocked(const std::string& area, const std::string& idPrefix, Json record) {
  const std::string id = nextId_ ? *nextId_ : idPrefix + std::to_string(++serial_);
  nextId_.reset();
  Json stored = Json::object();
  // The JSON type keeps insertion order, so setting the id first makes it the first key of every
  // record. A record passed in should carry no "id" of its own, as the loop below would overwrite
  // this one.
  stored["id"] = id;
  for (auto& [key, value] : record.items()) stored[key] = value;
  Json& list = lists_[area];
  // A new area starts as JSON null, and so does one that findLocked or remove looked up before
  // anything was added. It has to become an array before the insert.
  if (!list.is_array()) list = Json::array();
  list.insert(list.begin(), stored);
  return stored;
}

// The caller must hold mutex_ and keep it for as long as it uses the pointer: it points into the
// list's own storage, which an insert or erase shifts. An area without records is null, which
// iterates as empty, so the result is nullptr.
Json* FakeSettings::findLocked(const std::string& area, const std::string& id) {
  for (Json& record : lists_[area])
    if (record.value("id", std::string()) == id) return &record;
  return nullptr;
}

void FakeSettings::linkRoutine(const std::string& routineId, const std::string& connectionId) {
  std::lock_guard lock(mutex_);
  // An unknown routine id changes nothing and is not reported to the caller.
  if (Json* routine = findLocked("routines", routineId)) (*routine)["connectionId"] = connectionId;
}

Json FakeSettings::addMemory(const std::string& text, const std::string& createdAt) {
  std::lock_guard lock(mutex_);
  return addLocked("memories", "m", {{"text", text}, {"createdAt", createdAt}});
}

Json FakeSettings::addRule(const std::string& action, const std::string& decision) {
  std::lock_guard lock(mutex_);
  return addLocked("rules", "r",
                   {{"action", action}, {"decision", decision}, {"createdAt", kCreatedAt}});
}

Json FakeSettings::addRoutine(const std::string& name, const std::string& instruction,
                              const std::string& schedule, bool enabled,
                              std::optional<std::string> conversationId,
                              std::optional<std::string> nextRunAt) {
  std::lock_guard lock(mutex_);
  // Absent optionals are stored as JSON null, so every routine has the same keys from the start.
  // The run route relies on this when it tests whether conversationId is a string.
  return addLocked("routines", "rt",
                   {{"name", name},
                    {"instruction", instruction},
                    {"schedule", schedule},
                    {"timezone", "Europe/London"},
                    {"enabled", enabled},
                    {"conversationId", conversationId ? Json(*conversationId) : Json()},
                    {"connectionId", nullptr},
                    {"lastRunAt", nullptr},
                    {"nextRunAt", nextRunAt ? Json(*nextRunAt) : Json()},
                    {"createdAt", kCreatedAt}});
}

Json FakeSettings::addPassword(const std::string& site, const std::string& username,
                               const std::string& store, std::optional<std::string> note) {
  std::lock_guard lock(mutex_);
  Json record{{"site", site}, {"username", username}, {"createdAt", kCreatedAt}, {"store", store}};
  // Without a note the key is left out altogether, unlike the null fields of a routine.
  if (note) record["note"] = *note;
  return addLocked("passwords", "p", record);
}

Json FakeSettings::addSession(const std::string& site, const std::string& store,
                              const std::string& savedAt) {
  std::lock_guard lock(mutex_);
  return addLocked("sessions", "s", {{"site", site}, {"store", store}, {"savedAt", savedAt}});
}

void FakeSettings::setSessionsEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  sessionsEnabled_ = enabled;
}

bool FakeSettings::remove(const std::string& area, const std::string& id) {
  std::lock_guard lock(mutex_);
  Json& list = lists_[area];
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->value("id", std::string()) == id) {
      // Erasing invalidates the iterator, so the method returns at once. Only the first record
      // with the id goes.
      list.erase(it);
      return true;
    }
  return false;
}

void FakeSettings::setNextId(const std::string& id) {
  std::lock_guard lock(mutex_);
  nextId_ = id;
}

Json FakeSettings::list(const std::string& area) const {
  std::lock_guard lock(mutex_);
  const auto it = lists_.find(area);
  // A lookup through findLocked or remove can leave a null entry behind, so anything that is not
  // an array is answered as an empty list. The result is a copy, usable after the lock is
  // released.
  return it != lists_.end() && it->second.is_array() ? it->second : Json::array();
}

// Each add puts its record in front, so lists read in the reverse of the order here. On a fresh
// store the shared counter gives m1 to m3, r4 to r6, rt7 and rt8, p9 and p10, s11 and s12; moving
// or adding a line shifts the ids after it.
void FakeSettings::seedDemo() {
  addMemory("I'm vegetarian, but I eat fish now and then.", "2024-04-12T08:30:00Z");
  addMemory("My partner is Sam; our anniversary is on 14 June.", "2024-04-20T19:05:00Z");
  addMemory("I prefer aisle seats on flights longer than two hours.", "2024-04-28T07:45:00Z");
  addRule("Pay for anything over £50", "ask");
  addRule("Reply to newsletters", "never");
  addRule("Book a table for two at places I've been before", "allow");
  addRoutine("Morning briefing", "Summarise today's calendar and unread email", "0 8 * * 1-5", true,
             std::string("c-briefing"), std::string("2024-05-02T07:00:00Z"));
  addRoutine("Water the plants", "Remind me to water the plants on the balcony", "30 18 * * 0,3",
             false);
  addPassword("github.com", "ada@example.com");
  addPassword("bank.example.com", "ada.lovelace", "1password", std::string("Shared with Sam"));
  addSession("amazon.com", "local", "2024-04-30T16:20:00Z");
  addSession("booking.com", "1password", "2024-04-29T11:02:00Z");
}

std::shared_ptr<FakeSettings> installSettingsRoutes(FakeService& service, bool demo) {
  auto settings = std::make_shared<FakeSettings>();
  // Seeding comes before the routes are registered, so no request to them can see a half-filled
  // store.
  if (demo) settings->seedDemo();
  // Every route holds the store, so it lives as long as the service's handlers.
  const auto listRoute = [settings](std::string area) {
    return [settings, area](const Request&) { return ok(Json{{"items", settings->list(area)}}); };
  };
  const auto deleteRoute = [settings](std::string area, std::string collection) {
    return [settings, area, collection](const Request& request) {
      const std::vector<std::string> segments = settingsSegments(request, collection);
      // The size test comes first, so segments[0] is read only when it exists. An extra segment,
      // an unknown id and a second delete of the same id all give the same not-found reply.
      if (segments.size() != 1 || !settings->remove(area, segments[0])) return notFound();
      return Response::empty(204);
    };
  };

  service.on("GET", kMemories, listRoute("memories"));
  service.on("POST", kMemories, [settings](const Request& request) {
    const std::string text = textOf(bodyOf(request), "text");
    if (text.empty()) return error(400, "invalid", "Say what to remember.");
    return ok(settings->addMemory(text));
  });
  service.onPrefix("PATCH", std::string(kMemories) + "/", [settings](const Request& request) {
    const std::vector<std::string> segments = settingsSegments(request, kMemories);
    // The lock covers the lookup, the change and the building of the reply, since the return value
    // is made before the guard is released.
    std::lock_guard lock(settings->mutex_);
    Json* memory = segments.size() == 1 ? settings->findLocked("memories", segments[0]) : nullptr;
    if (!memory) return notFound();
    (*memory)["text"] = textOf(bodyOf(request), "text");
    return ok(*memory);
  });
  service.onPrefix("DELETE", std::string(kMemories) + "/", deleteRoute("memories", kMemories));

  service.on("GET", kRules, listRoute("rules"));
  service.on("POST", kRules, [settings](const Request& request) {
    const Json body = bodyOf(request);
    const std::string action = textOf(body, "action");
    if (action.empty()) return error(400, "invalid", "Say which action the rule is about.");
    return ok(settings->addRule(action, textOf(body, "decision")));
  });
  service.onPrefix("DELETE", std::string(kRules) + "/", deleteRoute("rules", kRules));

  service.on("GET", kRoutines, listRoute("routines"));
  service.on("POST", kRoutines, [settings](const Request& request) {
    const Json body = bodyOf(request);
    Json routine = settings->addRoutine(textOf(body, "name"), textOf(body, "instruction"),
                                        textOf(body, "schedule"));
    // addRoutine has already released the mutex, so it can be taken again here. The record is then
    // read back, so the reply carries the connectionId too; an explicit null in the body is copied
    // like any other value.
    if (body.contains("connectionId")) {
      std::lock_guard lock(settings->mutex_);
      Json* stored = settings->findLocked("routines", routine["id"].get<std::string>());
      (*stored)["connectionId"] = body["connectionId"];
      routine = *stored;
    }
    return ok(routine);
  });
  service.onPrefix("PATCH", std::string(kRoutines) + "/", [settings](const Request& request) {
    const std::vector<std::string> segments = settingsSegments(request, kRoutines);
    const Json body = bodyOf(request);
    std::lock_guard lock(settings->mutex_);
    Json* routine = segments.size() == 1 ? settings->findLocked("routines", segments[0]) : nullptr;
    if (!routine) return notFound();
    // Only these four keys can be changed; others, such as id or createdAt, are ignored. Values
    // are copied with the type they arrive in, and a key missing from the body keeps its stored
    // value.
    for (const char* key : {"enabled", "name", "instruction", "schedule"})
      if (body.contains(key)) (*routine)[key] = body[key];
    return ok(*routine);
  });
  service.onPrefix("POST", std::string(kRoutines) + "/", [settings](const Request& request) {
    const std::vector<std::string> segments = settingsSegments(request, kRoutines);
    // This prefix handler accepts exactly an id followed by "run"; other shapes are not found.
    if (segments.size() != 2 || segments[1] != "run") return notFound();
    std::lock_guard lock(settings->mutex_);
    Json* routine = settings->findLocked("routines", segments[0]);
    if (!routine) return notFound();
    // The first run of a routine without a conversation gives it one made from its id, so "rt8"
    // gets "c-rt8", and later runs return the same. The seeded "rt7" keeps "c-briefing". No run
    // time is recorded.
    if (!(*routine)["conversationId"].is_string())
      (*routine)["conversationId"] = "c-" + segments[0];
    return ok(Json{{"conversationId", (*routine)["conversationId"]}, {"queued", true}});
  });
  service.onPrefix("DELETE", std::string(kRoutines) + "/", deleteRoute("routines", kRoutines));

  service.on("GET", kPasswords, listRoute("passwords"));
  service.on("POST", kPasswords, [settings](const Request& request) {
    const Json body = bodyOf(request);
    const std::string site = textOf(body, "site");
    const std::string username = textOf(body, "username");
    if (site.empty() || username.empty() || textOf(body, "password").empty())
      return error(400, "invalid", "A site, a user name and a password are needed.");
    // The password stops here: addPassword has no parameter for it.
    return ok(settings->addPassword(site, username));
  });
  service.onPrefix("PATCH", std::string(kPasswords) + "/", [settings](const Request& request) {
    const std::vector<std::string> segments = settingsSegments(request, kPasswords);
    // The body is checked before the id, so an empty password on an unknown entry gives 400 rather
    // than not found. A valid change returns the entry exactly as it was, since nothing stored
    // depends on the password.
    if (textOf(bodyOf(request), "password").empty())
      return error(400, "invalid", "A password is needed.");
    std::lock_guard lock(settings->mutex_);
    Json* entry = segments.size() == 1 ? settings->findLocked("passwords", segments[0]) : nullptr;
    if (!entry) return notFound();
    return ok(*entry);
  });
  service.onPrefix("DELETE", std::string(kPasswords) + "/", deleteRoute("passwords", kPasswords));

  service.on("GET", kSessions, [settings](const Request&) {
    // Reads the flag and the list under one lock, so both belong to the same moment. Calling
    // list() here would lock the mutex a second time. The flag does not filter: saved sessions are
    // still listed when it is false.
    std::lock_guard lock(settings->mutex_);
    const auto it = settings->lists_.find("sessions");
    return ok(Json{{"enabled", settings->sessionsEnabled_},
                   {"items", it != settings->lists_.end() ? it->second : Json::array()}});
  });
  service.onPrefix("DELETE", std::string(kSessions) + "/", deleteRoute("sessions", kSessions));
  return settings;
}
