/*
 * Serves a discover feed, a saved list and an event log from memory, so a client can run against
 * fixed data. The setters and the seed fill the store, and the installed handlers read and change
 * it as requests arrive. Feed, saved ids and events share one mutex, which the public methods and
 * the handlers take for themselves. The saved ids are kept apart from the feed and joined to it
 * only when the feed is answered. Saving and unsaving both depend on the id being in the current
 * feed.
 */
#include "fake_discover_routes.h"

#include <QByteArray>
#include <algorithm>

#include "fake_routes.h"

using Json = FakeDiscover::Json;
using Request = FakeService::Request;
using Response = FakeService::Response;
using fake_routes::error;

namespace {

constexpr auto kSaved = "/v1/discover/saved/";

// The one encoded segment after the saved path, decoded.
std::string ideaOf(const Request& request) {
  // Without a query, find gives npos and substr keeps the whole target. With one,
  // "/v1/discover/saved/bill%2Dwatch?x=1" loses "?x=1" here and ends up as "bill-watch".
  const std::string path = request.target.substr(0, request.target.find('?'));
  const std::string prefix = kSaved;
  // An empty result stands for a path outside the saved prefix.
  if (path.rfind(prefix, 0) != 0) return {};
  // Decoding comes after the cut at '?', so an encoded question mark inside an id stays part of
  // the id.
  return QByteArray::fromPercentEncoding(QByteArray::fromStdString(path.substr(prefix.size())))
      .toStdString();
}

// Builds one feed entry; the share link is derived from the id. Keywords start empty and are
// filled in by the caller where an idea has them.
Json idea(const char* id, const char* category, const char* headline, const char* description,
          const char* instruction, Json connectors, Json executions, const char* example = "") {
  Json json{{"id", id},
            {"headline", headline},
            {"description", description},
            {"category", category},
            {"instruction", instruction},
            {"keywords", Json::array()},
            {"connectors", std::move(connectors)},
            {"executions", std::move(executions)},
            {"shareUrl", std::string("https://brivo.example/ideas/") + id}};
  // An idea without an example has no "example" key at all, rather than an empty text.
  if (*example) json["example"] = example;
  return json;
}

}  // namespace

void FakeDiscover::setFeed(Json feed) {
  std::lock_guard lock(mutex_);
  feed_ = std::move(feed);
}

// The ids are taken as given: they are not compared with the feed, and their order is the order
// the feed answers.
void FakeDiscover::setSaved(std::vector<std::string> ids) {
  std::lock_guard lock(mutex_);
  saved_ = std::move(ids);
}

// The copy is made before the lock is released, so the caller's list does not change with later
// requests.
std::vector<std::string> FakeDiscover::saved() const {
  std::lock_guard lock(mutex_);
  return saved_;
}

std::vector<Json> FakeDiscover::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

// The caller must already hold the mutex. It is not recursive, so locking here would deadlock the
// handlers that call this while holding it.
bool FakeDiscover::knows(const std::string& ideaId) const {
  const Json& ideas = feed_["ideas"];
  return ideas.is_array() && std::any_of(ideas.begin(), ideas.end(), [&](const Json& item) {
           // The type is tested before the get, which would throw on an id that is not a string.
           // Such entries simply never match.
           return item.is_object() && item.value("id", Json()).is_string() &&
                  item["id"].get<std::string>() == ideaId;
         });
}

// Replaces the whole feed but leaves saved ids and events alone. It takes no lock itself because
// setFeed does.
void FakeDiscover::seedForLocalRuns() {
  const Json all = Json::array({"once", "routine", "intent"});
  Json ideas = Json::array();
  ideas.push_back(idea("inbox-zero", "Work", "Clear your inbox every morning",
                       "Brivo sorts overnight mail and drafts the replies that matter.",
                       "Every morning, sort my new mail and draft replies to the important ones.",
                       Json::array({"gmail"}), all,
                       "“Three replies drafted, twelve newsletters archived.”"));
  ideas.push_back(idea("bill-watch", "Money", "Never miss a bill",
                       "Spot bills in your mail and remind you before they are due.",
                       "Watch my mail for bills and remind me two days before each is due.",
                       Json::array({"gmail"}), Json::array({"routine", "intent"})));
  ideas.push_back(idea("trip-plan", "Travel", "Plan a weekend away",
                       "Find trains, a stay and a plan for two days somewhere new.",
                       "Plan a weekend trip for me: trains, a place to stay and a short plan.",
                       Json::array({"google_calendar"}), Json::array({"once"})));
  ideas.push_back(idea("parents-call", "Home & Family", "Call your parents on Sundays",
                       "A gentle nudge and a ready call every Sunday evening.",
                       "Remind me every Sunday at six to call my parents.", Json::array(),
                       Json::array({"routine"})));
  ideas.push_back(idea("save-money", "Money", "Find money you are wasting",
                       "Look through subscriptions and suggest what to cancel.",
                       "Go through my subscriptions and tell me which ones I barely use.",
                       Json::array({"gmail"}), Json::array({"once", "intent"})));
  ideas.push_back(idea("walk-more", "Health & Wellness", "Walk a little more",
                       "Short walks fitted between your meetings.",
                       "Find 20-minute gaps in my day and suggest a walk.",
                       Json::array({"google_calendar"}), Json::array()));
  // The indexes follow the order of the calls above, counted from zero: 4 is "save-money" and 3 is
  // "parents-call". Adding an idea before them shifts both.
  ideas[4]["keywords"] = Json::array({"saving", "budget"});
  ideas[3]["keywords"] = Json::array({"parents", "family"});
  // "gone-idea" in the trending list matches none of the ideas above, so a client meets an id it
  // cannot resolve, and saving it answers 404.
  setFeed(Json{{"categories", {"Work", "Money", "Travel", "Home & Family", "Health & Wellness"}},
               {"ideas", ideas},
               {"picked", "inbox-zero"},
               {"trending", {"save-money", "trip-plan", "gone-idea"}}});
}

void installDiscoverRoutes(FakeService& service, FakeDiscover& discover) {
  service.on("GET", "/v1/discover", [&discover](const Request&) {
    std::lock_guard lock(discover.mutex_);
    // Works on a copy, so "saved" is added to the answer only and the stored feed never holds a
    // stale list.
    Json feed = discover.feed_;
    feed["saved"] = discover.saved_;
    return Response::json(200, feed.dump());
  });
  service.onPrefix("PUT", kSaved, [&discover](const Request& request) {
    const std::string id = ideaOf(request);
    std::lock_guard lock(discover.mutex_);
    // Lookup and change happen under the same lock, so the feed cannot be replaced between them.
    if (!discover.knows(id)) return error(404, "not_found", "That idea no longer exists.");
    // Removing the id first keeps it from appearing twice and moves a repeated save to the front:
    // with [a, b], saving b gives [b, a].
    std::erase(discover.saved_, id);
    discover.saved_.insert(discover.saved_.begin(), id);
    return Response::json(200, "{}");
  });
  service.onPrefix("DELETE", kSaved, [&discover](const Request& request) {
    const std::string id = ideaOf(request);
    std::lock_guard lock(discover.mutex_);
    if (!discover.knows(id)) return error(404, "not_found", "That idea no longer exists.");
    // Erasing an id that is not in the list does nothing, so unsaving a known idea twice answers
    // 204 both times.
    std::erase(discover.saved_, id);
    return Response::empty(204);
  });
  service.on("POST", "/v1/discover/events", [&discover](const Request& request) {
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so ends in the 400 below.
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body["events"].is_array())
      return error(400, "bad_request", "Send {\"events\": [...]}.");
    // One lock covers the whole batch, so events from two requests do not interleave. The entries
    // are stored without a look at their contents.
    std::lock_guard lock(discover.mutex_);
    for (const Json& event : body["events"]) discover.events_.push_back(event);
    return Response::empty(204);
  });
}
