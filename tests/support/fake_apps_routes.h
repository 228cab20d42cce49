#pragma once

#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fake_service.h"

// The user's apps at /v1/apps over an in-memory list: the list with the joined waitlists, one
// app (404 when unknown), the service's connector order (404 until set), connect (already
// connected, or a consent address on this service), disconnect, waitlist interest and the
// shortcut reports. The consent address is GET /_fake/consent?app=<slug> (only from this
// machine): it marks the app connected, announces "app.updated" through `publish` and answers a
// page that says so, as a browser would show it.
//
// The linked accounts at /v1/accounts (404 until set): the list, disconnect, fallbacks and the
// group (a changed group is confirmed). Connecting another account ({"another": true}) of a user
// with 6 accounts is refused with "too_many_accounts"; otherwise its consent page
// (&another=1) links a new account and announces "accounts.updated". The inbox controls at
// /v1/inbox/controls (404 until set): a PUT changes the switches it names.
class FakeApps {
 public:
  using Json = nlohmann::ordered_json;

  // Sends a live event (the event feed's push); unset, nothing is announced.
  std::function<void(Json event)> publish;

  void setApps(Json items);
  Json apps() const;
  Json app(const std::string& slug) const;
  void setPriority(std::optional<Json> ids);
  std::vector<std::string> waitlisted() const;
  // Marks the app connected (as the consent page does), or not connected, and announces it.
  Json markConnected(const std::string& slug, bool connected = true);

  void setAccounts(std::optional<Json> items);
  Json accounts() const;
  // Links one more account that serves the app (as the consent page does for another account)
  // and announces the list; answers the list.
  Json addAccount(const std::string& app);
  void setInboxControls(std::optional<Json> controls);
  std::optional<Json> inboxControls() const;

  // A few apps: Gmail and Notion to connect, Google Calendar and Slack (two accounts) connected;
  // two linked accounts, one of them guessed as work; the inbox controls.
  void seedForLocalRuns();

 private:
  friend void installAppsRoutes(FakeService& service, FakeApps& apps);
  FakeService::Response route(const FakeService::Request& request);
  FakeService::Response accountRoute(const FakeService::Request& request);

  mutable std::mutex mutex_;
  std::optional<Json> accounts_;
  std::optional<Json> inboxControls_;
  int nextAccount_ = 1;
  Json items_ = Json::array();
  std::optional<Json> priority_;
  std::vector<std::string> waitlisted_;
};

// The store must outlive the service's use of it.
void installAppsRoutes(FakeService& service, FakeApps& apps);
