#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "fake_service.h"

// A card action's outcome for one run is set with POST /_fake/next ({"method": "POST", "path":
// "/v1/foryou/<card>/actions/<action>", "body": ...}); the bodies of each kind:
//   task     {"kind": "task", "conversationId": "<a stored conversation>", "stays": true}
//   open     {"kind": "open", "url": "https://…"} and, for a consent page, "app": "gmail"
//   connect  {"kind": "connect", "title": "…", "need": {"accountId": "acc-2", "app":
//            "googlecalendar", "appName": "Google Calendar"}, "use": [{"accountId": "acc-1",
//            "address": "me@example.com"}]}
//   sending  {"kind": "sending", "send": {"id": "s1", "at": "<ISO time>", "seconds": 30, …}}
//   snoozed  {"kind": "snoozed"}; said {"said": "…"}; gone: "status": 404 with an error body.
//
// The For You deck and the endpoints behind the home suggestions, over an in-memory deck:
// GET /v1/foryou answers the deck; a card action answers its scripted outcome (else by the
// action's style: dismiss and snooze take the card away, anything else says a line); dismiss
// takes the card away; a card that is not in the deck answers 404. Seen reports are kept, the
// refresh answers queued, the invite count is set by the test. The drafted-replies and
// meeting-invite conversations answer 404 while there is none, and the pill tap report 204. The
// WhatsApp catch-up is the WhatsApp link's (fake_whatsapp_routes.h).
//
// POST /_fake/deck (from this machine only) changes the deck as the service would and announces
// it with "foryou.updated": {"add": <card>} puts a card first (replacing one of its id),
// {"remove": "<id>"} takes it away, {"expire": "<id>"} makes it expire now, and {"pills": [...]}
// serves those home pills ({"pills": null} serves none, so the home composes its own chips).
class FakeHome {
 public:
  using Json = nlohmann::ordered_json;

  // Sends a live event (the event feed's push); unset, nothing is announced.
  std::function<void(Json event)> publish;

  void setDrafts(std::string conversationId);
  void setInvites(std::string conversationId);

  // The deck body as GET /v1/foryou answers it ({"cards": [...], "pills": [...], ...}).
  void setDeck(Json deck);
  Json deck() const;
  void setMeetingInvites(int count);
  // The answer to the next runs of that action of that card.
  void setOutcome(const std::string& cardId, const std::string& actionId, Json outcome);
  // The ids reported seen, and read, in order.
  std::vector<std::string> seen() const;
  std::vector<std::string> read() const;

  // A deck with a card of each kind (an inbox block among them, a card that expires in two
  // minutes), pills of each action, and two meeting invites.
  void seedForLocalRuns();

 private:
  friend void installHomeRoutes(FakeService& service, FakeHome& home);
  FakeService::Response act(const std::string& cardId, const std::string& actionId);
  FakeService::Response change(const Json& body);
  FakeService::Response dismiss(const std::string& cardId);
  Json* card(const std::string& cardId);
  void removeCard(const std::string& cardId);

  mutable std::mutex mutex_;
  std::string drafts_;
  std::string invites_;
  Json deck_ = Json{{"cards", Json::array()}};
  int meetingInvites_ = 0;
  std::map<std::pair<std::string, std::string>, Json> outcomes_;
  std::vector<std::string> seen_;
  std::vector<std::string> read_;
};

// The store must outlive the service's use of it.
void installHomeRoutes(FakeService& service, FakeHome& home);
