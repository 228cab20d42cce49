/*
 * Plays the server's side of apps, linked accounts and inbox switches for a FakeService. Tests
 * fill the state through setters, and the routes read and change the same state under one mutex.
 * Connecting takes two requests: the connect route only hands out a link, and opening that link at
 * /_fake/consent changes the state and publishes the events. State held as an optional answers 404
 * while it is unset, which differs from being empty.
 */
#include "fake_apps_routes.h"

#include <QUrl>
#include <algorithm>

#include "fake_routes.h"

namespace {

using Json = nlohmann::ordered_json;
using Response = FakeService::Response;
using fake_routes::error;
using fake_routes::fromLoopback;
using fake_routes::segmentsOf;

}  // namespace

void FakeApps::setApps(Json items) {
  std::lock_guard lock(mutex_);
  items_ = std::move(items);
}

FakeApps::Json FakeApps::apps() const {
  std::lock_guard lock(mutex_);
  return items_;
}

// Returns a copy, so the caller can use it once the lock is gone. A JSON null means that no item
// has this slug.
FakeApps::Json FakeApps::app(const std::string& slug) const {
  std::lock_guard lock(mutex_);
  for (const Json& item : items_)
    if (item.value("slug", "") == slug) return item;
  return nullptr;
}

// With nullopt, GET /v1/apps/priority answers 404.
void FakeApps::setPriority(std::optional<Json> ids) {
  std::lock_guard lock(mutex_);
  priority_ = std::move(ids);
}

std::vector<std::string> FakeApps::waitlisted() const {
  std::lock_guard lock(mutex_);
  return waitlisted_;
}

FakeApps::Json FakeApps::markConnected(const std::string& slug, bool connected) {
  Json changed;
  {
    std::lock_guard lock(mutex_);
    for (Json& item : items_) {
      if (item.value("slug", "") != slug) continue;
      item["connected"] = connected;
      changed = item;
    }
    // Still null means that the loop matched nothing: an unknown slug becomes a new item with the
    // slug as its name, so connecting works without seeding the app first.
    if (changed.is_null()) {
      changed = {{"slug", slug}, {"name", slug}, {"logo", ""}, {"connected", connected}};
      items_.push_back(changed);
    }
  }
  // Published from the copy after the lock's block has ended, so a receiver that calls back into
  // this object does not meet a mutex held by its own thread.
  if (publish) publish({{"type", "app.updated"}, {"data", changed}});
  return changed;
}

// With nullopt the account routes answer 404; an empty array is a list without accounts.
void FakeApps::setAccounts(std::optional<Json> items) {
  std::lock_guard lock(mutex_);
  accounts_ = std::move(items);
}

// An unset list reads as an empty array here, so this getter cannot tell the two apart.
FakeApps::Json FakeApps::accounts() const {
  std::lock_guard lock(mutex_);
  return accounts_.value_or(Json::array());
}

void FakeApps::setInboxControls(std::optional<Json> controls) {
  std::lock_guard lock(mutex_);
  inboxControls_ = std::move(controls);
}

std::optional<FakeApps::Json> FakeApps::inboxControls() const {
  std::lock_guard lock(mutex_);
  return inboxControls_;
}

FakeApps::Json FakeApps::addAccount(const std::string& app) {
  Json list;
  {
    std::lock_guard lock(mutex_);
    // Adding to an unset list creates it, and from then on GET /v1/accounts answers 200.
    if (!accounts_) accounts_ = Json::array();
    // Adds the list's size to a counter that grows with each call: two accounts and a counter at 1
    // give acc-new-3, then three accounts and 2 give acc-new-5.
    const std::string n = std::to_string(accounts_->size() + nextAccount_++);
    accounts_->push_back({{"id", "acc-new-" + n},
                          {"provider", "google"},
                          {"address", "new" + n + "@example.com"},
                          {"group", "personal"},
                          {"groupConfirmed", false},
                          {"apps", Json::array({app})},
                          {"fallbacks", Json::array()}});
    list = *accounts_;
  }
  // The event carries the whole list, not just the new account.
  if (publish) publish({{"type", "accounts.updated"}, {"data", {{"items", list}}}});
  return list;
}

// The account ids in the apps must match those in the accounts below. Slack is linked to both
// accounts, while acc-2 has an unconfirmed group and uses acc-1 as its fallback for the calendar,
// so these states can be seen without further setup.
void FakeApps::seedForLocalRuns() {
  setApps(Json::array({
      {{"slug", "gmail"}, {"name", "Gmail"}, {"logo", ""}, {"connected", false}},
      {{"slug", "googlecalendar"},
       {"name", "Google Calendar"},
       {"logo", ""},
       {"connected", true},
       {"accountId", "acc-1"},
       {"account", "me@example.com"}},
      {{"slug", "slack"},
       {"name", "Slack"},
       {"logo", ""},
       {"connected", true},
       {"accounts",
        Json::array({{{"id", "acc-1"}, {"address", "me@example.com"}, {"group", "personal"}},
                     {{"id", "acc-2"}, {"address", "me@work.example.com"}, {"group", "work"}}})}},
      {{"slug", "notion"}, {"name", "Notion"}, {"logo", ""}, {"connected", false}},
  }));
  setAccounts(Json::array({
      {{"id", "acc-1"},
       {"provider", "google"},
       {"address", "me@example.com"},
       {"group", "personal"},
       {"apps", Json::array({"googlecalendar", "slack"})}},
      {{"id", "acc-2"},
       {"provider", "google"},
       {"address", "me@work.example.com"},
       {"group", "work"},
       {"groupConfirmed", false},
       {"apps", Json::array({"slack"})},
       {"fallbacks", Json::array({{{"app", "googlecalendar"}, {"use", "acc-1"}}})}},
  }));
  setInboxControls(
      Json{{"transactional", true}, {"threads", true}, {"money", false}, {"health", false}});
}

// Paths are /v1/apps/{slug}, optionally followed by /connect or /interest, which makes the slug
// the third segment.
Response FakeApps::route(const FakeService::Request& request) {
  const std::vector<std::string> s = segmentsOf(request.target);
  if (s.size() < 3) return error(404, "not_found", "No such route.");
  const std::string& slug = s[2];
  if (request.method == "GET" && s.size() == 3) {
    const Json found = app(slug);
    if (found.is_null()) return error(404, "not_found", "No such app.");
    return Response::json(200, found.dump());
  }
  // The item stays in the list as not connected. An unknown slug gets 204 as well, and no event is
  // published.
  if (request.method == "DELETE" && s.size() == 3) {
    std::lock_guard lock(mutex_);
    for (Json& item : items_)
      if (item.value("slug", "") == slug) item["connected"] = false;
    return Response::empty(204);
  }
  if (request.method == "POST" && s.size() == 4 && s[3] == "connect") {
    // Parsing without exceptions turns a malformed or empty body into a discarded value. That is
    // not an object, so it counts as a plain connect.
    const Json body = Json::parse(request.body, nullptr, false);
    const bool another = body.is_object() && body.value("another", false) == true;
    // app() takes the mutex itself, so it is called before the branch below locks.
    const Json found = app(slug);
    if (another) {
      std::lock_guard lock(mutex_);
      // Five accounts still get a link and six get 409. An unset list has no limit.
      if (accounts_ && accounts_->size() >= 6)
        return error(409, "too_many_accounts", "Six accounts are linked already.");
    } else if (!found.is_null() && found.value("connected", false)) {
      return Response::json(200, Json{{"alreadyConnected", true}, {"url", ""}}.dump());
    }
    // The link uses the host the client asked for, so it leads back to this server and its port.
    // Encoding the slug keeps a character such as & from starting another query parameter.
    const std::string host = request.header("Host");
    std::string url = "http://" + host + "/_fake/consent?app=" +
                      QUrl::toPercentEncoding(QString::fromStdString(slug)).toStdString();
    if (another) url += "&another=1";
    return Response::json(200, Json{{"alreadyConnected", false}, {"url", url}}.dump());
  }
  if (request.method == "POST" && s.size() == 4 && s[3] == "interest") {
    std::lock_guard lock(mutex_);
    // A repeated request adds no second entry and still gets 204; the slug need not belong to a
    // listed app.
    if (std::find(waitlisted_.begin(), waitlisted_.end(), slug) == waitlisted_.end())
      waitlisted_.push_back(slug);
    return Response::empty(204);
  }
  return error(404, "not_found", "No such route.");
}

Response FakeApps::accountRoute(const FakeService::Request& request) {
  // /v1/accounts/{id}[/fallbacks[/{app}]]
  const std::vector<std::string> s = segmentsOf(request.target);
  if (s.size() < 3) return error(404, "not_found", "No such route.");
  // Held to the end, because account and fallbacks below point into accounts_ and another thread
  // could replace the list.
  std::lock_guard lock(mutex_);
  if (!accounts_) return error(404, "not_found", "No accounts.");
  Json* account = nullptr;
  for (Json& item : *accounts_)
    if (item.value("id", "") == s[2]) account = &item;
  if (!account) return error(404, "not_found", "No such account.");
  if (request.method == "DELETE" && s.size() == 3) {
    Json kept = Json::array();
    for (Json& item : *accounts_)
      if (item.value("id", "") != s[2]) kept.push_back(std::move(item));
    // This frees the item that account points to, so nothing may use the pointer after it.
    accounts_ = std::move(kept);
    return Response::empty(204);
  }
  if (request.method == "PATCH" && s.size() == 3) {
    const Json body = Json::parse(request.body, nullptr, false);
    // A missing group reads as null and fails the string check, just as a number would. A valid
    // one also marks the group as confirmed.
    if (!body.is_object() || !body.value("group", Json()).is_string())
      return error(400, "bad_request", "Send a group.");
    (*account)["group"] = body["group"];
    (*account)["groupConfirmed"] = true;
    return Response::json(200, account->dump());
  }
  // Indexing creates the field when it is absent, as in the seeded acc-1, and the null it starts
  // with is then made an array.
  Json& fallbacks = (*account)["fallbacks"];
  if (!fallbacks.is_array()) fallbacks = Json::array();
  if (request.method == "POST" && s.size() == 4 && s[3] == "fallbacks") {
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("app") || !body.contains("use"))
      return error(400, "bad_request", "Send app and use.");
    // Appended without looking for an earlier entry for the same app; the DELETE below removes
    // every entry for its app.
    fallbacks.push_back({{"app", body["app"]}, {"use", body["use"]}});
    return Response::json(200, account->dump());
  }
  if (request.method == "DELETE" && s.size() == 5 && s[3] == "fallbacks") {
    Json kept = Json::array();
    // The object check comes first because value() throws on anything else. Entries that are not
    // objects are kept.
    for (Json& f : fallbacks)
      if (!f.is_object() || f.value("app", "") != s[4]) kept.push_back(std::move(f));
    fallbacks = std::move(kept);
    return Response::empty(204);
  }
  return error(404, "not_found", "No such route.");
}

// The handlers hold a reference to apps, so it must outlive the service's use of them.
void installAppsRoutes(FakeService& service, FakeApps& apps) {
  service.on("GET", "/v1/apps", [&apps](const auto&) {
    std::lock_guard lock(apps.mutex_);
    return Response::json(200,
                          Json{{"items", apps.items_}, {"waitlisted", apps.waitlisted_}}.dump());
  });
  // This path also begins with the /v1/apps/ prefix registered below; in route() it would be
  // looked up as an app with the slug "priority".
  service.on("GET", "/v1/apps/priority", [&apps](const auto&) {
    std::lock_guard lock(apps.mutex_);
    if (!apps.priority_) return error(404, "not_found", "No order.");
    return Response::json(200, Json{{"apps", *apps.priority_}}.dump());
  });
  service.on("POST", "/v1/apps/shortcuts", [](const auto&) { return Response::empty(204); });
  const auto handler = [&apps](const FakeService::Request& request) { return apps.route(request); };
  for (const char* method : {"GET", "POST", "DELETE"})
    service.onPrefix(method, "/v1/apps/", handler);
  service.on("GET", "/v1/accounts", [&apps](const auto&) {
    std::lock_guard lock(apps.mutex_);
    if (!apps.accounts_) return error(404, "not_found", "No accounts.");
    return Response::json(200, Json{{"items", *apps.accounts_}}.dump());
  });
  const auto accountHandler = [&apps](const FakeService::Request& request) {
    return apps.accountRoute(request);
  };
  for (const char* method : {"POST", "PATCH", "DELETE"})
    service.onPrefix(method, "/v1/accounts/", accountHandler);
  service.on("GET", "/v1/inbox/controls", [&apps](const auto&) {
    std::lock_guard lock(apps.mutex_);
    if (!apps.inboxControls_) return error(404, "not_found", "No inbox controls.");
    return Response::json(200, apps.inboxControls_->dump());
  });
  service.on("PUT", "/v1/inbox/controls", [&apps](const FakeService::Request& request) {
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object()) return error(400, "bad_request", "Send the switches.");
    std::lock_guard lock(apps.mutex_);
    if (!apps.inboxControls_) return error(404, "not_found", "No inbox controls.");
    // Merges instead of replacing: keys not sent keep their value, new keys are added, and values
    // other than booleans are skipped. Sending money as true and threads as "no" changes money
    // alone.
    for (const auto& [key, value] : body.items())
      if (value.is_boolean()) (*apps.inboxControls_)[key] = value;
    return Response::json(200, apps.inboxControls_->dump());
  });
  service.on("GET", "/_fake/consent", [&apps](const FakeService::Request& request) {
    if (!fromLoopback(request)) return error(403, "forbidden", "Only from this machine.");
    const std::string slug = request.queryValue("app");
    if (slug.empty()) return error(400, "bad_request", "Name the app as ?app=.");
    // Both calls lock and publish by themselves, so no lock is taken here. Receivers get
    // app.updated first, then accounts.updated if another account was asked for.
    apps.markConnected(slug);
    if (request.queryValue("another") == "1") apps.addAccount(slug);
    return Response{
        200, "<!doctype html><title>Connected</title><p>Connected. You can go back to Brivo.</p>",
        "text/html; charset=utf-8"};
  });
}
