/*
 * Keeps connections and their activity in memory and serves them under /v1/connections. Handlers
 * either call store methods that lock for themselves, or take the mutex and use the helpers ending
 * in Locked, which expect it to be held. Details are joined on reading: a connection's activity
 * and routines are looked up by connectionId rather than stored in it. An ask also opens a
 * conversation when a conversation store is attached. Free text is turned into a draft by simple
 * patterns that store nothing.
 */
#include "fake_connection_routes.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "fake_conversation_routes.h"
#include "fake_routes.h"
#include "fake_settings_routes.h"

using Json = FakeConnections::Json;
using Request = FakeService::Request;
using Response = FakeService::Response;
using fake_routes::bodyOf;
using fake_routes::error;
using fake_routes::lower;
using fake_routes::notFound;
using fake_routes::ok;
using fake_routes::textOf;

namespace {

// The segments after a collection's path ("/v1/connections"), each decoded on its own.
std::vector<std::string> segmentsAfter(const Request& request, const std::string& collection) {
  // For /v1/connections/p3/ask and the collection /v1/connections, two segments are skipped and
  // "p3" and "ask" remain. A shorter target gives an empty list, so handlers check the size before
  // they index. The skipped segments aren't compared with the collection; routing has to ensure
  // that they match.
  std::vector<std::string> segments = fake_routes::segmentsOf(request.target);
  const size_t skip = fake_routes::segmentsOf(collection).size();
  if (segments.size() < skip) return {};
  segments.erase(segments.begin(), segments.begin() + static_cast<std::ptrdiff_t>(skip));
  return segments;
}

constexpr auto kBase = "/v1/connections";

// The pattern finds runs of at least seven characters, but separators count among them, so the
// digits are counted again: "2026-03" fits the pattern and is dropped for having six. The first
// run that passes is returned as written, spaces included.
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

// The first word is skipped because its capital may only mark the start of the sentence: "Book
// Pilates today" gives "Pilates". Only one word is returned, and only ASCII letters form words.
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

// Takes one or two lowercase words between "my" and "is" or "at": "My yoga trainer is here" gives
// "yoga trainer". A capitalized role doesn't match.
std::string roleIn(const std::string& text) {
  static const std::regex role(R"(\b[Mm]y ([a-z]+(?: [a-z]+)?) (?:is|at)\b)");
  std::smatch m;
  return std::regex_search(text, m, role) ? m[1].str() : std::string();
}

bool businessIn(const std::string& text) {
  // Whole words only, so "workshop" doesn't count as a shop. The pattern is lowercase, hence the
  // lowered text below.
  static const std::regex place(
      R"(\b(studio|clinic|salon|shop|store|gym|restaurant|cafe|pharmacy|hospital|bakery)\b)");
  return std::regex_search(lower(text), place);
}

// The category a role or place word suggests, or none.
std::string categoryIn(const std::string& text) {
  // The order decides when several rows match: "the trainer at the clinic" becomes "Fitness &
  // Wellness" because that row comes before "Health & Care".
  static const std::vector<std::pair<std::regex, std::string>> words{
      {std::regex(R"(\b(cook|chef|driver|maid|nanny|cleaner|gardener)\b)"), "Household Staff"},
      {std::regex(R"(\b(trainer|yoga|pilates|gym|studio)\b)"), "Fitness & Wellness"},
      {std::regex(R"(\b(doctor|dentist|clinic|pharmacy|hospital)\b)"), "Health & Care"},
      {std::regex(R"(\b(salon|barber|stylist)\b)"), "Beauty & Grooming"},
      {std::regex(R"(\b(mom|mother|dad|father|sister|brother|friend|wife|husband)\b)"),
       "Family & Friends"},
      {std::regex(R"(\b(restaurant|cafe|bakery)\b)"), "Food & Dining"},
  };
  const std::string said = lower(text);
  for (const auto& [pattern, category] : words)
    if (std::regex_search(said, pattern)) return category;
  return {};
}

std::string now() { return FakeConversations::isoNow(); }

// Service-side texts of a connection that a draft sets.
const std::vector<std::string> kDraftKeys{
    "kind",     "name",         "phone",    "whatsapp",   "category", "role",
    "services", "instructions", "language", "address",    "location", "contactPerson",
    "hours",    "contactTimes", "channel",  "quietStart", "quietEnd", "optedOut"};

// Gives each draft key a value, so that clients see a full record and a merge, which fills only
// keys the target has, can work on it. The lines after the loop replace the empty text where a key
// needs a real default or another type.
Json newConnection() {
  Json c = Json::object();
  for (const std::string& key : kDraftKeys) c[key] = "";
  c["kind"] = "person";
  c["category"] = "Others";
  c["channel"] = "whatsapp";
  c["optedOut"] = false;
  c["disconnected"] = false;
  c["suggestionDismissed"] = false;
  c["lastActivity"] = nullptr;
  c["lastContactedAt"] = nullptr;
  c["contactCount"] = 0;
  c["activeRoutines"] = 0;
  return c;
}

// False and 0 are not blank, so a merge never replaces a switch or a count of the target.
bool blank(const Json& value) {
  return value.is_null() || (value.is_string() && value.get<std::string>().empty());
}

}  // namespace

// Includes each category that categoryIn() can suggest, and "Others", the fallback of new
// connections and of parsing.
std::vector<std::string> FakeConnections::defaultCategories() {
  return {"Family & Friends",    "Household Staff", "Fitness & Wellness", "Beauty & Grooming",
          "Health & Care",       "Food & Dining",   "Home Services",      "Transport & Travel",
          "Work & Professional", "Others"};
}

Json FakeConnections::add(Json connection) {
  std::lock_guard lock(mutex_);
  Json stored = newConnection();
  // Connections and activity share one counter, so "p4" may be followed by "a5". It moves on even
  // when the given fields bring their own id, which then replaces this one.
  stored["id"] = "p" + std::to_string(++serial_);
  for (auto& [key, value] : connection.items()) stored[key] = value;
  // The id first, as the service writes it.
  Json ordered{{"id", stored["id"]}};
  for (auto& [key, value] : stored.items())
    if (key != "id") ordered[key] = value;
  // A category not seen before joins the list, so the list route offers it from then on. This
  // happens only when adding; a PATCH that changes the category doesn't extend the list.
  const std::string category = textOf(ordered, "category");
  if (!category.empty() &&
      std::find(categories_.begin(), categories_.end(), category) == categories_.end())
    categories_.push_back(category);
  connections_.insert(connections_.begin(), ordered);
  return ordered;
}

Json FakeConnections::addActivity(const std::string& connectionId, Json entry) {
  std::lock_guard lock(mutex_);
  Json stored{{"id", "a" + std::to_string(++serial_)},
              {"kind", "note"},
              {"summary", ""},
              {"request", ""},
              {"needsAttention", false},
              {"dismissed", false},
              {"createdAt", now()}};
  for (auto& [key, value] : entry.items()) stored[key] = value;
  // Set after the entry's own fields so that they can't attach it to another connection. Whether
  // the connection exists is left to the caller.
  stored["connectionId"] = connectionId;
  activity_.insert(activity_.begin(), stored);
  return stored;
}

void FakeConnections::setCategories(std::vector<std::string> categories) {
  std::lock_guard lock(mutex_);
  categories_ = std::move(categories);
}

Json FakeConnections::connection(const std::string& id) const {
  std::lock_guard lock(mutex_);
  for (const Json& c : connections_)
    if (textOf(c, "id") == id) return c;
  return nullptr;
}

Json FakeConnections::activityOf(const std::string& connectionId) const {
  std::lock_guard lock(mutex_);
  Json list = Json::array();
  for (const Json& entry : activity_)
    if (textOf(entry, "connectionId") == connectionId) list.push_back(entry);
  return list;
}

std::vector<std::string> FakeConnections::categories() const {
  std::lock_guard lock(mutex_);
  return categories_;
}

// The pointer is good only while the lock is held and nothing is added to or removed from
// connections_.
Json* FakeConnections::findLocked(const std::string& id) {
  for (Json& c : connections_)
    if (textOf(c, "id") == id) return &c;
  return nullptr;
}

Json* FakeConnections::findActivityLocked(const std::string& id) {
  for (Json& entry : activity_)
    if (textOf(entry, "id") == id) return &entry;
  return nullptr;
}

Json FakeConnections::detailLocked(const Json& connection) const {
  const std::string id = textOf(connection, "id");
  Json detail = connection;
  Json activity = Json::array();
  // Filters here instead of calling activityOf(), which takes the lock the caller already holds.
  // Entries keep their newest-first order.
  for (const Json& entry : activity_)
    if (textOf(entry, "connectionId") == id) activity.push_back(entry);
  detail["activity"] = activity;
  Json routines = Json::array();
  // Without attached settings the list is present but empty. The "activeRoutines" field is a
  // stored number and isn't worked out from this list. The settings are read with the lock held,
  // so they must not call back into this store.
  if (settings_)
    for (const Json& routine : settings_->list("routines"))
      if (textOf(routine, "connectionId") == id) routines.push_back(routine);
  detail["routines"] = routines;
  return detail;
}

// Starts a conversation about a connection and logs the request as activity. A repeated clientId
// gets the first conversation again, so a client can resend without creating duplicates. Unlike
// the activity action, this leaves contactCount and lastContactedAt alone.
Response FakeConnections::ask(const std::string& id, const Json& body) {
  const std::string text = textOf(body, "text");
  const std::string clientId = textOf(body, "clientId");
  std::string name;
  std::string conversationId;
  {
    std::lock_guard lock(mutex_);
    Json* c = findLocked(id);
    if (!c) return notFound();
    if (text.empty()) return error(400, "invalid", "Say what Brivo should do.");
    name = textOf(*c, "name");
    // An empty clientId never matches, so asks without one each start their own conversation.
    for (const auto& [client, conversation] : asked_)
      if (!clientId.empty() && client == clientId) conversationId = conversation;
  }
  // A repeat returns before any message or activity is added, and its reply names the conversation
  // by id only.
  if (!conversationId.empty()) return ok(Json{{"conversation", {{"id", conversationId}}}});
  Json conversation{{"id", nullptr}};
  if (conversations_) {
    conversation = conversations_->addConversation({{"title", "About " + name}});
    const std::string cid = textOf(conversation, "id");
    conversations_->addMessage({{"conversationId", cid},
                                {"role", "user"},
                                {"text", text},
                                {"title", nullptr},
                                {"card", nullptr},
                                {"clientId", clientId}});
    conversations_->addMessage(
        {{"conversationId", cid},
         {"role", "assistant"},
         {"text", "I'll draft a message to " + name + " for you to check before anything goes."},
         {"title", nullptr},
         {"card", nullptr},
         {"clientId", nullptr}});
  } else {
    // Without a conversation store an id is made up from the next serial: with the counter at 5,
    // asking p1 gives "chat-p1-6". The activity added below then takes 6, so the next ask gets a
    // different id.
    conversation = Json{{"id", "chat-" + id + "-" + std::to_string(serial_ + 1)}};
  }
  const std::string cid = textOf(conversation, "id");
  // Comes after the conversation because the entry stores its id, and outside the lock because
  // addActivity() takes it itself.
  addActivity(id,
              {{"kind", "request"}, {"summary", text}, {"request", text}, {"conversationId", cid}});
  std::lock_guard lock(mutex_);
  asked_.emplace_back(clientId, cid);
  return ok(Json{{"conversation", conversation}});
}

// Covers the states a client has to show: an entry that needs attention, a business with quiet
// hours, a disconnected connection, and two people with the same number, one under phone and one
// under whatsapp. Each is added at the front, so the list shows them in reverse.
void FakeConnections::seedForLocalRuns() {
  const Json asha = add({{"name", "Asha"},
                         {"role", "Cook"},
                         {"category", "Household Staff"},
                         {"phone", "+91 98765 43210"},
                         {"language", "Hindi"},
                         {"instructions", "No onions on Tuesdays."},
                         {"lastContactedAt", "2026-03-04T09:30:00Z"},
                         {"contactCount", 5},
                         {"lastActivity", {{"summary", "Asked for groceries"}, {"at", now()}}}});
  const std::string ashaId = textOf(asha, "id");
  addActivity(ashaId, {{"kind", "note"},
                       {"summary", "Prefers messages before 10 in the morning."},
                       {"createdAt", "2026-03-01T08:00:00Z"}});
  addActivity(ashaId,
              {{"kind", "request"},
               {"summary", "Brivo drafted a message about tomorrow's groceries."},
               {"request", "Hi Asha, could you pick up onions and tomatoes on your way tomorrow?"},
               {"needsAttention", true},
               {"createdAt", "2026-03-05T07:45:00Z"}});
  add({{"kind", "business"},
       {"name", "Studio Vintra"},
       {"role", "Pilates studio"},
       {"category", "Fitness & Wellness"},
       {"phone", "+91 80 4123 4567"},
       {"address", "12 Lake Road, Indiranagar"},
       {"hours", "7:00–21:00, closed Mondays"},
       {"channel", "call"},
       {"quietStart", "21:00"},
       {"quietEnd", "08:00"},
       {"lastContactedAt", "2026-02-27T18:00:00Z"},
       {"contactCount", 2}});
  add({{"name", "Ravi"},
       {"role", "Driver"},
       {"category", "Household Staff"},
       {"phone", "98450 12345"},
       {"disconnected", true},
       {"contactCount", 1}});
  add({{"name", "Meera"},
       {"role", "Sister"},
       {"category", "Family & Friends"},
       {"phone", "+91 99001 22334"},
       {"channel", "sms"},
       {"lastContactedAt", "2026-03-05T20:10:00Z"},
       {"contactCount", 9},
       {"activeRoutines", 1}});
  add({{"name", "Meera Iyer"},
       {"category", "Family & Friends"},
       {"whatsapp", "99001 22334"},
       {"contactCount", 0}});
}

std::shared_ptr<FakeConnections> installConnectionRoutes(FakeService& service,
                                                         FakeConversations* conversations,
                                                         std::shared_ptr<FakeSettings> settings) {
  auto store = std::make_shared<FakeConnections>();
  // Both may be null: without conversations an ask makes up an id, and without settings the
  // routines stay empty. The conversations are held by plain pointer and must outlive the
  // requests; the settings are shared.
  store->conversations_ = conversations;
  store->settings_ = std::move(settings);

  // Only suggests a draft. Name, phone and role are left out when not found, while kind and
  // category are always there. "Book the Salon, 98450 12345" gives the name "Salon", the phone, no
  // role, "business" and "Beauty & Grooming".
  service.on("POST", "/v1/connections/parse", [](const Request& r) {
    const std::string text = textOf(bodyOf(r), "text");
    Json reply = Json::object();
    if (const std::string name = nameIn(text); !name.empty()) reply["name"] = name;
    if (const std::string phone = phoneIn(text); !phone.empty()) reply["phone"] = phone;
    if (const std::string role = roleIn(text); !role.empty()) reply["role"] = role;
    reply["kind"] = businessIn(text) ? "business" : "person";
    const std::string category = categoryIn(text);
    reply["category"] = category.empty() ? "Others" : category;
    return ok(reply);
  });

  service.on("GET", kBase, [store](const Request&) {
    // One lock covers both lists, so the categories fit the connections sent with them.
    std::lock_guard lock(store->mutex_);
    return ok(Json{{"items", store->connections_}, {"categories", store->categories_}});
  });

  service.on("POST", kBase, [store](const Request& r) {
    Json body = bodyOf(r);
    if (textOf(body, "name").empty()) return error(400, "invalid", "Add a name.");
    // Other keys of the body are stored as they come, over the defaults.
    return ok(store->add(std::move(body)), 201);
  });

  service.on("POST", "/v1/connections/categories", [store](const Request& r) {
    const std::string name = textOf(bodyOf(r), "name");
    if (name.empty()) return error(400, "invalid", "Name the category.");
    std::lock_guard lock(store->mutex_);
    // The comparison is exact, so a different case makes a new category. A name already present
    // changes nothing and still gets the full list.
    if (std::find(store->categories_.begin(), store->categories_.end(), name) ==
        store->categories_.end())
      store->categories_.push_back(name);
    return ok(Json{{"categories", store->categories_}});
  });

  // This longer prefix has to win over the general PATCH below, which would see "activity" and the
  // id as two segments and answer 404.
  service.onPrefix("PATCH", "/v1/connections/activity/", [store](const Request& r) {
    const auto segments = segmentsAfter(r, "/v1/connections/activity");
    const Json body = bodyOf(r);
    std::lock_guard lock(store->mutex_);
    Json* entry = segments.size() == 1 ? store->findActivityLocked(segments[0]) : nullptr;
    if (!entry) return notFound();
    // Only this switch can be changed; other keys are ignored, and a body without it returns the
    // entry as it is.
    if (const auto dismissed = body.find("dismissed"); dismissed != body.end())
      (*entry)["dismissed"] = *dismissed;
    return ok(*entry);
  });

  service.onPrefix("GET", "/v1/connections/", [store](const Request& r) {
    const auto segments = segmentsAfter(r, kBase);
    std::lock_guard lock(store->mutex_);
    Json* c = segments.size() == 1 ? store->findLocked(segments[0]) : nullptr;
    if (!c) return notFound();
    return ok(store->detailLocked(*c));
  });

  service.onPrefix("PATCH", "/v1/connections/", [store](const Request& r) {
    const auto segments = segmentsAfter(r, kBase);
    const Json body = bodyOf(r);
    std::lock_guard lock(store->mutex_);
    Json* c = segments.size() == 1 ? store->findLocked(segments[0]) : nullptr;
    if (!c) return notFound();
    // Merges at the top level, and a null is stored rather than removing the key. The reply is the
    // plain record, without the activity and routines that GET adds.
    for (const auto& [key, value] : body.items()) (*c)[key] = value;
    return ok(*c);
  });

  service.onPrefix("DELETE", "/v1/connections/", [store](const Request& r) {
    const auto segments = segmentsAfter(r, kBase);
    std::lock_guard lock(store->mutex_);
    auto& list = store->connections_;
    const auto found = std::find_if(list.begin(), list.end(), [&](const Json& c) {
      // The size is tested first, so a path with extra segments matches nothing and ends in 404.
      // Activity entries aren't removed with the connection.
      return segments.size() == 1 && textOf(c, "id") == segments[0];
    });
    if (found == list.end()) return notFound();
    list.erase(found);
    return Response::empty(204);
  });

  service.onPrefix("POST", "/v1/connections/", [store](const Request& r) {
    const auto segments = segmentsAfter(r, kBase);
    // Expects an id and an action, as in p3/merge.
    if (segments.size() != 2) return notFound();
    const std::string& id = segments[0];
    const std::string& action = segments[1];
    const Json body = bodyOf(r);
    if (action == "ask") return store->ask(id, body);
    if (action == "activity") {
      {
        // The scope closes before addActivity() below, which locks for itself. The contact fields
        // are updated here because that call touches only the activity list.
        std::lock_guard lock(store->mutex_);
        Json* c = store->findLocked(id);
        if (!c) return notFound();
        (*c)["lastContactedAt"] = now();
        (*c)["contactCount"] = c->value("contactCount", 0) + 1;
        (*c)["lastActivity"] = {{"summary", textOf(body, "summary")}, {"at", now()}};
      }
      return ok(store->addActivity(id, {{"kind", textOf(body, "kind")},
                                        {"summary", textOf(body, "summary")},
                                        {"request", textOf(body, "request")}}),
                201);
    }
    if (action == "merge") {
      const std::string from = textOf(body, "from");
      std::lock_guard lock(store->mutex_);
      Json* target = store->findLocked(id);
      Json* other = store->findLocked(from);
      // Merging a connection into itself is refused too, since the removal below would delete the
      // only record.
      if (!target || !other || from == id) return notFound();
      // The target's details win; what only the other has is kept.
      for (const auto& [key, value] : other->items())
        if (target->contains(key) && blank((*target)[key]) && !blank(value)) (*target)[key] = value;
      // History moves to the target before the other connection goes, so it shows up in the
      // target's details. Entries keep their places in the list.
      for (Json& entry : store->activity_)
        if (textOf(entry, "connectionId") == from) entry["connectionId"] = id;
      // Copied first, because the erase shifts the elements and target may then point at another
      // connection.
      const Json merged = *target;
      auto& list = store->connections_;
      list.erase(std::remove_if(list.begin(), list.end(),
                                [&](const Json& c) { return textOf(c, "id") == from; }),
                 list.end());
      return ok(merged);
    }
    return notFound();
  });
  // The caller shares the store with the handlers, so it can add data or inspect results while the
  // service runs.
  return store;
}
