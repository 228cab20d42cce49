/*
 * Keeps a deck of cards in memory and answers the requests that read, act on, dismiss and change
 * them. The handlers parse the request and pass card work to act, dismiss and change, which lock
 * the mutex and then use card and removeCard, two helpers that expect it to be held. The simpler
 * routes read or append to the other fields under the same mutex. A change to the deck is
 * announced through publish after the lock is released, while acting on a card or dismissing it
 * announces nothing.
 */
#include "fake_home_routes.h"

#include <QDateTime>
#include <algorithm>

#include "fake_routes.h"

namespace {

using Json = nlohmann::ordered_json;
using Response = FakeService::Response;
using fake_routes::error;
using fake_routes::segmentsOf;

// An empty id means there is no conversation, so the setters can switch a route back to 404 by
// passing an empty string.
Response conversationOrMissing(const std::string& id) {
  if (id.empty()) return error(404, "not_found", "None.");
  return Response::json(200, Json{{"conversationId", id}}.dump());
}

// Gives a UTC time in ISO form with milliseconds, counted from the moment of the call. The result
// is fixed text: a seeded time does not move on when the deck is read later.
std::string at(std::chrono::minutes fromNow) {
  return QDateTime::currentDateTimeUtc()
      .addSecs(fromNow.count() * 60)
      .toString(Qt::ISODateWithMs)
      .toStdString();
}

// Tells two cases apart: an action without a style counts as "secondary", while an action the card
// does not have gives an empty string. act treats both alike, since neither takes the card away.
std::string styleOf(const Json& card, const std::string& actionId) {
  for (const Json& action : card.value("actions", Json::array()))
    if (action.is_object() && action.value("id", "") == actionId)
      return action.value("style", "secondary");
  return "";
}

}  // namespace

void FakeHome::setDrafts(std::string conversationId) {
  std::lock_guard lock(mutex_);
  drafts_ = std::move(conversationId);
}

void FakeHome::setInvites(std::string conversationId) {
  std::lock_guard lock(mutex_);
  invites_ = std::move(conversationId);
}

// Replaces the whole deck, pills included. Scripted outcomes and the seen and read lists stay as
// they were.
void FakeHome::setDeck(Json deck) {
  std::lock_guard lock(mutex_);
  deck_ = std::move(deck);
}

FakeHome::Json FakeHome::deck() const {
  std::lock_guard lock(mutex_);
  return deck_;
}

void FakeHome::setMeetingInvites(int count) {
  std::lock_guard lock(mutex_);
  meetingInvites_ = count;
}

// Stored under the pair of ids, and a second call for the same pair replaces the first. The card
// need not exist yet, but act looks for it before using the outcome.
void FakeHome::setOutcome(const std::string& cardId, const std::string& actionId, Json outcome) {
  std::lock_guard lock(mutex_);
  outcomes_[{cardId, actionId}] = std::move(outcome);
}

std::vector<std::string> FakeHome::seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

std::vector<std::string> FakeHome::read() const {
  std::lock_guard lock(mutex_);
  return read_;
}

// Needs the mutex held by the caller. The pointer leads into the deck itself, so writes through it
// change the stored card, and it must not be used after removeCard or any other change to the
// list.
FakeHome::Json* FakeHome::card(const std::string& cardId) {
  Json& cards = deck_["cards"];
  // A deck without a "cards" array, including one where the lookup above has just created a null
  // entry, counts as having no such card.
  if (!cards.is_array()) return nullptr;
  for (Json& card : cards)
    if (card.is_object() && card.value("id", "") == cardId) return &card;
  return nullptr;
}

// Needs the mutex held by the caller. It rebuilds the list instead of erasing in place, so every
// card with this id goes, the rest keep their order, and an unknown id changes nothing.
void FakeHome::removeCard(const std::string& cardId) {
  Json& cards = deck_["cards"];
  Json kept = Json::array();
  // Entries that are not objects have no id to compare and are kept.
  for (Json& card : cards)
    if (!card.is_object() || card.value("id", "") != cardId) kept.push_back(std::move(card));
  // Destroys the old array, so pointers from card end here.
  cards = std::move(kept);
}

Response FakeHome::act(const std::string& cardId, const std::string& actionId) {
  std::lock_guard lock(mutex_);
  const Json* found = card(cardId);
  if (!found) return error(404, "not_found", "That card is gone.");
  // A scripted outcome wins over the style and is not used up, so it answers each later run too.
  // It also leaves the card in the deck, even when the outcome says "dismissed".
  if (const auto scripted = outcomes_.find({cardId, actionId}); scripted != outcomes_.end())
    return Response::json(200, scripted->second.dump());
  // Copied out of the card before removeCard, which invalidates `found`.
  const std::string style = styleOf(*found, actionId);
  // For the seeded deck, "dismiss" on "fy-drafts" has the style "dismiss": the card goes and the
  // answer is {"kind": "dismissed"}. The same request again answers 404.
  if (style == "dismiss" || style == "snooze") {
    removeCard(cardId);
    return Response::json(200, Json{{"kind", style == "dismiss" ? "dismissed" : "snoozed"}}.dump());
  }
  return Response::json(200, Json{{"said", "On it."}}.dump());
}

// Applies one change per request. The keys are tried in the order add, remove, expire, pills, so a
// body with both "add" and "remove" only adds.
Response FakeHome::change(const Json& body) {
  {
    // The inner block ends the lock before publish and deck() run. deck() takes the same mutex and
    // would deadlock, and a listener may want to read the deck at once.
    std::lock_guard lock(mutex_);
    if (body.contains("add") && body["add"].is_object() && body["add"].value("id", "") != "") {
      // The old card goes before the new one is inserted; the other way round, removal by id would
      // take both.
      removeCard(body["add"]["id"].get<std::string>());
      Json& cards = deck_["cards"];
      cards.insert(cards.begin(), body["add"]);
    } else if (const std::string id = fake_routes::textOf(body, "remove"); !id.empty()) {
      // Returns before the publish below, so a refused change is not announced.
      if (!card(id)) return error(404, "not_found", "No such card.");
      removeCard(id);
    } else if (const std::string expiring = fake_routes::textOf(body, "expire");
               !expiring.empty()) {
      // The card stays in the deck with its expiry set to the current time; leaving it out of view
      // is up to the reader.
      Json* found = card(expiring);
      if (!found) return error(404, "not_found", "No such card.");
      (*found)["expiresAt"] = at(std::chrono::minutes(0));
    } else if (body.contains("pills")) {
      // Anything but an array drops the key, so an empty array and null differ: the first serves
      // an empty list, the second no "pills" at all.
      if (body["pills"].is_array())
        deck_["pills"] = body["pills"];
      else
        deck_.erase("pills");
    } else {
      return error(400, "bad_request", "Send add, remove, expire or pills.");
    }
  }
  // The event carries no cards, only the news that the deck changed, so a listener has to fetch
  // the deck again.
  if (publish) publish({{"type", "foryou.updated"}, {"data", Json::object()}});
  return Response::json(200, deck().dump());
}

// Takes the card away whatever actions it offers, and ignores scripted outcomes. A second
// dismissal of the same card answers 404.
Response FakeHome::dismiss(const std::string& cardId) {
  std::lock_guard lock(mutex_);
  if (!card(cardId)) return error(404, "not_found", "That card is gone.");
  removeCard(cardId);
  return Response::empty(204);
}

void FakeHome::seedForLocalRuns() {
  // Shared by several cards below. Its style is what makes act remove the card.
  const Json dismiss = {{"id", "dismiss"}, {"label", "Not now"}, {"style", "dismiss"}};
  // Json::array is spelled out because a plain braced list of pairs that start with a string would
  // be read as an object.
  const Json cards = Json::array({
      {{"id", "fy-drafts"},
       {"kind", "reply_drafts"},
       {"category", "mail"},
       {"title", "Three replies drafted"},
       {"subtitle", "Priya, the landlord and Asha"},
       {"label", "3 drafts"},
       {"app", "gmail"},
       {"tier", "needs_ok"},
       {"rows", Json::array({{{"icon", "mail"},
                              {"title", "Priya"},
                              {"detail", "Re: Friday"},
                              {"draft", true},
                              {"mail", {{"id", "mail-priya"}, {"mailbox", "me@example.com"}}}},
                             {{"icon", "mail"},
                              {"title", "Landlord"},
                              {"detail", "Rent receipt"},
                              {"draft", true}}})},
       {"actions",
        Json::array({{{"id", "review"}, {"label", "Review"}, {"style", "primary"}}, dismiss})}},
      {{"id", "fy-inbox-done"},
       {"category", "inbox"},
       {"tier", "done"},
       {"title", "Paid the electricity bill"},
       {"label", "Paid"},
       {"actions", Json::array({dismiss})}},
      {{"id", "fy-meeting"},
       {"kind", "meetings"},
       {"category", "calendar"},
       {"title", "Design review in 12 minutes"},
       {"startsAt", at(std::chrono::minutes(12))},
       {"endsAt", at(std::chrono::minutes(72))},
       {"facts", Json::array({{{"label", "Where"}, {"value", "Meeting room 2"}},
                              {{"label", "With"}, {"value", "Priya and Arjun"}}})},
       {"actions", Json::array({{{"id", "join"},
                                 {"label", "Join"},
                                 {"style", "link"},
                                 {"url", "https://meet.example.com/design"}}})}},
      {{"id", "fy-inbox-ask"},
       {"category", "inbox"},
       {"tier", "ask"},
       {"title", "Which address for the parcel?"},
       {"actions", Json::array({{{"id", "home"}, {"label", "Home"}, {"style", "answer"}},
                                {{"id", "office"}, {"label", "Office"}, {"style", "answer"}}})}},
      {{"id", "fy-digest"},
       {"kind", "daily_digest"},
       {"title", "Your morning"},
       {"subtitle", "Two things need you today"},
       {"body", "A parcel arrives at noon.\nThe dentist moved to Tuesday."},
       {"label", "Digest"},
       {"homeRows", 3},
       {"rows", Json::array({{{"icon", "parcel"}, {"title", "Parcel at noon"}},
                             {{"icon", "calendar"}, {"title", "Dentist on Tuesday"}}})}},
      {{"id", "fy-wa"},
       {"kind", "wa_summary"},
       {"title", "Family group: dinner on Sunday"},
       {"label", "WhatsApp"},
       {"app", "whatsapp"},
       {"body", "Mum asks who brings dessert."},
       {"actions",
        Json::array({{{"id", "reply"}, {"label", "Reply"}, {"style", "primary"}}, dismiss})}},
      {{"id", "fy-refund"},
       {"category", "inbox"},
       {"title", "Refund from the airline"},
       {"tracker",
        {{"progress", {{"done", 2}, {"total", 4}}},
         {"now", {{"text", "The airline approved the refund"}, {"tone", "good"}}},
         {"steps", Json::array({{{"id", "s1"}, {"title", "Asked"}, {"glyph", "check"}},
                                {{"id", "s2"}, {"title", "Approved"}, {"glyph", "check"}},
                                {{"id", "s3"}, {"title", "Paid back"}, {"glyph", "clock"}}})}}}},
      {{"id", "fy-flash"},
       {"category", "travel"},
       {"title", "Flash fare to Goa for two more minutes"},
       {"expiresAt", at(std::chrono::minutes(2))},
       {"actions",
        Json::array({{{"id", "book"}, {"label", "Book it"}, {"style", "primary"}}, dismiss})}},
      {{"id", "fy-connect"},
       {"kind", "gmail_connect"},
       {"title", "Connect Gmail"},
       {"body", "So Brivo can brief you on your inbox."},
       {"layout", {{"style", "connect"}}},
       {"actions", Json::array({{{"id", "connect"}, {"label", "Connect"}, {"style", "primary"}}})}},
      {{"id", "fy-spend"},
       {"kind", "spend_prompts"},
       {"title", "Your spending"},
       {"actions", Json::array({{{"id", "ask-spent"}, {"label", "What did I spend this week?"}},
                                {{"id", "ask-save"}, {"label", "Where can I save?"}}})}},
  });
  // The "card" pill refers to a card and an action by id, so "fy-spend" and "ask-spent" must stay
  // in step with the cards above.
  const Json pills = Json::array({
      {{"id", "p-drafts"},
       {"kind", "drafts"},
       {"label", "Replies drafted for you"},
       {"icon", "mail"},
       {"app", "gmail"},
       {"action", {{"type", "open"}, {"screen", "drafts"}}}},
      {{"id", "p-spent"},
       {"kind", "spend"},
       {"label", "What did I spend this week?"},
       {"icon", "chart"},
       {"action", {{"type", "card"}, {"cardId", "fy-spend"}, {"action", "ask-spent"}}}},
      {{"id", "p-saturday"},
       {"kind", "chat"},
       {"label", "Plan my Saturday"},
       {"icon", "calendar"},
       {"action", {{"type", "chat"}, {"text", "Help me plan Saturday"}}}},
      {{"id", "p-apps"},
       {"kind", "connect"},
       {"label", "Connect your apps"},
       {"icon", "link"},
       {"action", {{"type", "open"}, {"screen", "/apps"}}}},
  });
  // Taken only once the cards and pills are built, so requests see either the old deck or the
  // complete new one.
  std::lock_guard lock(mutex_);
  deck_ = {{"cards", cards}, {"pills", pills}, {"refreshing", false}};
  meetingInvites_ = 2;
  // The drafts conversation is not seeded, so that route keeps answering 404 until setDrafts gives
  // it an id.
  invites_ = "c-invites";
}

void installHomeRoutes(FakeService& service, FakeHome& home) {
  service.on("GET", "/v1/foryou",
             [&home](const auto&) { return Response::json(200, home.deck().dump()); });
  service.on("POST", "/v1/foryou/seen", [&home](const FakeService::Request& request) {
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.value("cardIds", Json()).is_array())
      return error(400, "bad_request", "Send cardIds.");
    // One flag picks the list: ids sent with "read" true go to the read list only, not to both.
    // Repeated ids are kept, and entries that are not strings are skipped.
    const bool read = body.value("read", false);
    std::lock_guard lock(home.mutex_);
    for (const Json& id : body["cardIds"])
      if (id.is_string()) (read ? home.read_ : home.seen_).push_back(id.get<std::string>());
    return Response::empty(204);
  });
  // Only acknowledges the request: the deck stays the same and no event is sent.
  service.on("POST", "/v1/foryou/refresh", [](const auto&) {
    return Response::json(200, Json{{"queued", true}}.dump());
  });
  service.on("GET", "/v1/foryou/invites", [&home](const auto&) {
    std::lock_guard lock(home.mutex_);
    return Response::json(200, Json{{"meetings", home.meetingInvites_}}.dump());
  });
  service.on("POST", "/v1/foryou/drafts", [&home](const auto&) {
    std::lock_guard lock(home.mutex_);
    return conversationOrMissing(home.drafts_);
  });
  service.on("POST", "/v1/foryou/invites", [&home](const auto&) {
    std::lock_guard lock(home.mutex_);
    return conversationOrMissing(home.invites_);
  });
  service.onPrefix("POST", "/v1/foryou/", [&home](const FakeService::Request& request) {
    // The segments count from zero after the leading slash: "/v1/foryou/fy-wa/actions/reply" gives
    // five, with the card "fy-wa" at 2 and the action "reply" at 4.
    const std::vector<std::string> s = segmentsOf(request.target);
    // /v1/foryou/{card}/actions/{action} and /v1/foryou/{card}/dismiss
    if (s.size() == 5 && s[3] == "actions") return home.act(s[2], s[4]);
    if (s.size() == 4 && s[3] == "dismiss") return home.dismiss(s[2]);
    return error(404, "not_found", "No such route.");
  });
  service.on("POST", "/_fake/deck", [&home](const FakeService::Request& request) {
    // Checked before the body is read, so a request from elsewhere cannot change the deck.
    if (!fake_routes::fromLoopback(request))
      return error(403, "forbidden", "Only from this machine.");
    return home.change(fake_routes::bodyOf(request));
  });
  service.onPrefix("POST", "/v1/foryou/pills/", [](const auto&) { return Response::empty(204); });
}
