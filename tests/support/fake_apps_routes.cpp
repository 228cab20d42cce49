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

FakeApps::Json FakeApps::app(const std::string& slug) const {
  std::lock_guard lock(mutex_);
  for (const Json& item : items_)
    if (item.value("slug", "") == slug) return item;
  return nullptr;
}

void FakeApps::setPriority(std::optional<Json> ids) {
  std::lock_guard lock(mutex_);
  priority_ = std::move(ids);
}

std::vector<std::string> FakeApps::waitlisted() const {
  std::lock_guard lock(mutex_);
  return waitlisted_;
}

FakeApps::Json FakeApps::markConnected(const std::string& slug) {
  Json changed;
  {
    std::lock_guard lock(mutex_);
    for (Json& item : items_) {
      if (item.value("slug", "") != slug) continue;
      item["connected"] = true;
      changed = item;
    }
    if (changed.is_null()) {
      changed = {{"slug", slug}, {"name", slug}, {"logo", ""}, {"connected", true}};
      items_.push_back(changed);
    }
  }
  if (publish) publish({{"type", "app.updated"}, {"data", changed}});
  return changed;
}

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
}

Response FakeApps::route(const FakeService::Request& request) {
  const std::vector<std::string> s = segmentsOf(request.target);
  if (s.size() < 3) return error(404, "not_found", "No such route.");
  const std::string& slug = s[2];
  if (request.method == "GET" && s.size() == 3) {
    const Json found = app(slug);
    if (found.is_null()) return error(404, "not_found", "No such app.");
    return Response::json(200, found.dump());
  }
  if (request.method == "DELETE" && s.size() == 3) {
    std::lock_guard lock(mutex_);
    for (Json& item : items_)
      if (item.value("slug", "") == slug) item["connected"] = false;
    return Response::empty(204);
  }
  if (request.method == "POST" && s.size() == 4 && s[3] == "connect") {
    const Json found = app(slug);
    if (!found.is_null() && found.value("connected", false))
      return Response::json(200, Json{{"alreadyConnected", true}, {"url", ""}}.dump());
    const std::string host = request.header("Host");
    const std::string url = "http://" + host + "/_fake/consent?app=" +
                            QUrl::toPercentEncoding(QString::fromStdString(slug)).toStdString();
    return Response::json(200, Json{{"alreadyConnected", false}, {"url", url}}.dump());
  }
  if (request.method == "POST" && s.size() == 4 && s[3] == "interest") {
    std::lock_guard lock(mutex_);
    if (std::find(waitlisted_.begin(), waitlisted_.end(), slug) == waitlisted_.end())
      waitlisted_.push_back(slug);
    return Response::empty(204);
  }
  return error(404, "not_found", "No such route.");
}

void installAppsRoutes(FakeService& service, FakeApps& apps) {
  service.on("GET", "/v1/apps", [&apps](const auto&) {
    std::lock_guard lock(apps.mutex_);
    return Response::json(200,
                          Json{{"items", apps.items_}, {"waitlisted", apps.waitlisted_}}.dump());
  });
  service.on("GET", "/v1/apps/priority", [&apps](const auto&) {
    std::lock_guard lock(apps.mutex_);
    if (!apps.priority_) return error(404, "not_found", "No order.");
    return Response::json(200, Json{{"apps", *apps.priority_}}.dump());
  });
  service.on("POST", "/v1/apps/shortcuts", [](const auto&) { return Response::empty(204); });
  const auto handler = [&apps](const FakeService::Request& request) { return apps.route(request); };
  for (const char* method : {"GET", "POST", "DELETE"})
    service.onPrefix(method, "/v1/apps/", handler);
  service.on("GET", "/_fake/consent", [&apps](const FakeService::Request& request) {
    if (!fromLoopback(request)) return error(403, "forbidden", "Only from this machine.");
    const std::string slug = request.queryValue("app");
    if (slug.empty()) return error(400, "bad_request", "Name the app as ?app=.");
    apps.markConnected(slug);
    return Response{
        200, "<!doctype html><title>Connected</title><p>Connected. You can go back to Brivo.</p>",
        "text/html; charset=utf-8"};
  });
}
