/*
 * Answers the conversation, chat, card, send and task routes of a fake service from memory, and
 * plays an assistant that streams its replies as server-sent events. A request enters at route,
 * which picks a handler by path; handlers change the store under mutex_ and copy out what they
 * return or publish. A posted message is handed to play, and one worker thread, started by the
 * first of them, answers them in turn in playLoop. The event feed has its own mutex and numbers
 * what it pushes; the store calls it with mutex_ released. Methods such as addMessage and play
 * take mutex_ themselves, so callers must not hold it.
 */
#include "fake_conversation_routes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QUrl>
#include <algorithm>
#include <sstream>

#include "fake_media_routes.h"
#include "fake_routes.h"

using Json = nlohmann::ordered_json;
using Response = FakeService::Response;
using fake_routes::bodyOf;
using fake_routes::error;
using fake_routes::fromLoopback;
using fake_routes::ok;
using fake_routes::segmentsOf;
using fake_routes::textOf;

namespace {

// Pieces of a reply as a stream would send them: a few words at a time.
// Threads are kept oldest first, as pages are cut from them.
void sortByTime(std::vector<Json>& messages) {
  // Times are compared as strings, which orders them by time because isoNow writes a single UTC
  // form; a createdAt given in another form would land in the wrong place. Messages of the same
  // millisecond keep the order they were added in.
  std::stable_sort(messages.begin(), messages.end(), [](const Json& a, const Json& b) {
    return textOf(a, "createdAt") < textOf(b, "createdAt");
  });
}

// A reply of the assistant in a long thread: between 0.2 and 2.2 KB of Markdown, a paragraph with
// a link, then a list, now and then a code block and a plain paragraph, repeated.
std::string longThreadReply(int i) {
  const std::string n = std::to_string(i);
  // Lengths look scattered, yet the same i gives the same text in each run: i = 1 gives 7919 % 14
  // = 9, so 10 parts, and i = 3 gives 23757 % 14 = 13, so 14 parts. The product fits a 32-bit int
  // up to i = 271181; the long-thread route stops at 100000 messages.
  const int parts = 1 + (i * 7919) % 14;
  std::string out = "Here is what I found for request " + n +
                    ", with **the details** you asked for and a [source](https://example.com/r/" +
                    n + ").\n\n";
  for (int p = 0; p < parts; ++p) {
    const std::string a = std::to_string(p);
    const std::string b = std::to_string(p + 1);
    out += "- Option " + a + ": *a table at 8 pm*, see [the menu](https://example.com/m/" + a +
           ")\n- Option " + b + ": `book " + b + "` to take it\n\n";
    // With 10 parts, p = 1, 4 and 7 add a code block, and p = 2 and 6 add the plain paragraph
    // below. A reply of one part has neither.
    if (p % 3 == 1)
      out += "```\nbook --place toit --time 20:00 --people " + std::to_string(p + 2) + "\n```\n\n";
    if (p % 4 == 2)
      out +=
          "The second floor is quieter; the terrace closes at 10 pm on weekdays and 11 pm on "
          "weekends, so pick early.\n\n";
  }
  return out;
}

std::vector<std::string> piecesOf(const std::string& reply) {
  std::vector<std::string> pieces;
  std::string piece;
  int words = 0;
  for (char c : reply) {
    piece += c;
    if (c == ' ' && ++words == 3) {
      pieces.push_back(std::exchange(piece, {}));
      words = 0;
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

}  // namespace

// ---- events

FakeEventFeed::FakeEventFeed(FakeService& service) : stream_(service.eventStream()) {
  // Runs for a client that connects, and the text it returns is that client's greeting. It holds a
  // plain pointer to this feed, so the feed must outlive the connections of the stream.
  stream_->onConnect([this](const FakeService::Request& request) {
    std::lock_guard lock(mutex_);
    bool resync = false;
    const std::string since = request.queryValue("since");
    if (!since.empty()) {
      // A client ahead of this service saw a run of it that is gone: numbers go on from there.
      const long long seen = std::atoll(since.c_str());
      // With seq_ at 3 and a client that asks since=120, the head becomes 120, the client is told
      // to resync and the next event gets 121. Without the jump, new events would carry numbers
      // that the client takes as already seen. A since that is no number reads as 0 and changes
      // nothing.
      if (seen > seq_) {
        seq_ = seen;
        resync = true;
      }
    }
    // The greeting has seq 0 and no "id:" line, so it uses up no number and leaves the client's
    // last event id as it was. The head tells the client where numbering stands.
    const Json ready{{"seq", 0}, {"type", "ready"}, {"data", {{"head", seq_}, {"resync", resync}}}};
    return "data: " + ready.dump() + "\n\n";
  });
}

// Returns the event as it was sent, with its number and time filled in. A seq given by the caller
// is overwritten, while an "at" given by the caller is kept.
Json FakeEventFeed::push(Json event) {
  std::string frame;
  {
    std::lock_guard lock(mutex_);
    event["seq"] = ++seq_;
    if (!event.contains("at")) event["at"] = FakeConversations::isoNow();
    // dump() writes line breaks inside strings as escapes, so the JSON stays on one "data:" line
    // and the blank line after it ends the frame.
    frame = "id: " + std::to_string(seq_) + "\ndata: " + event.dump() + "\n\n";
  }
  // The frame is sent after the lock is released, because the stream's connect callback takes the
  // same mutex.
  stream_->push(frame);
  return event;
}

// A line that starts with a colon is a comment in an event stream: it keeps the connection busy,
// but clients ignore it and it takes no number.
void FakeEventFeed::keepAlive() { stream_->push(": keep-alive\n\n"); }

// The last number used, or the higher one taken over from a client that was ahead; 0 before
// either.
long long FakeEventFeed::head() const {
  std::lock_guard lock(mutex_);
  return seq_;
}

// ---- the store

std::string FakeConversations::isoNow(std::chrono::milliseconds offset) {
  // A negative offset gives a time in the past. The result has milliseconds and ends in "Z", the
  // form that sorting and paging by string comparison rely on.
  return QDateTime::currentDateTimeUtc()
      .addMSecs(offset.count())
      .toString(Qt::ISODateWithMs)
      .toStdString();
}

// quit_ is set under the lock so that the player cannot check it, miss the change and then sleep
// through the notification. A reply being streamed is cut short, stored and announced before the
// thread ends; replies still queued are dropped. The join must finish before the members the
// thread uses are destroyed.
FakeConversations::~FakeConversations() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (player_.joinable()) player_.join();
}

// Only missing keys are filled in; a key given as null counts as present. Ids are not checked for
// duplicates, and a second conversation with the same id would be listed, while lookups keep
// finding the first. An updatedAt in the past places a seed lower in the list.
Json FakeConversations::addConversation(Json c) {
  std::lock_guard lock(mutex_);
  const std::string now = isoNow();
  if (!c.contains("id")) c["id"] = "c" + std::to_string(++nextId_);
  const Json defaults{{"title", ""},         {"kind", "chat"},         {"status", "idle"},
                      {"activity", nullptr}, {"lastMessage", nullptr}, {"emoji", nullptr},
                      {"category", nullptr}, {"needsYou", 0},          {"callId", nullptr},
                      {"createdAt", now},    {"updatedAt", now}};
  for (const auto& [key, value] : defaults.items())
    if (!c.contains(key)) c[key] = value;
  conversations_.push_back(c);
  return c;
}

// Questions and answers alternate, one minute apart, and the last one falls endingAgo before now.
// With count 6 and 3 minutes, the first is 8 minutes old and the last 3. Each pair shares a
// number, i / 2 + 1, so i = 4 and i = 5 are question 3 and answer 3. The conversation itself is
// neither needed nor changed.
void FakeConversations::addHistory(const std::string& conversationId, int count,
                                   std::chrono::minutes endingAgo) {
  std::lock_guard lock(mutex_);
  auto& list = messages_[conversationId];
  const QDateTime end = QDateTime::currentDateTimeUtc().addSecs(-60 * endingAgo.count());
  for (int i = 0; i < count; ++i) {
    const bool user = i % 2 == 0;
    list.push_back(
        Json{{"id", "h" + conversationId + "-" + std::to_string(++nextId_)},
             {"conversationId", conversationId},
             {"role", user ? "user" : "assistant"},
             {"text", user ? "Question number " + std::to_string(i / 2 + 1)
                           : "Here is answer number " + std::to_string(i / 2 + 1) + "."},
             {"title", nullptr},
             {"card", nullptr},
             {"clientId", nullptr},
             {"createdAt",
              end.addSecs(-60LL * (count - 1 - i)).toString(Qt::ISODateWithMs).toStdString()}});
  }
  // The thread may already hold messages from later times, so the new ones are sorted in among
  // them.
  sortByTime(list);
}

// Returns the last message it made, which lets the caller set the conversation's lastMessage; a
// count of 0 gives null. If the thread already held later messages, the returned one is not the
// latest in it.
Json FakeConversations::addLongThread(const std::string& conversationId, int count,
                                      std::chrono::minutes endingAgo) {
  std::lock_guard lock(mutex_);
  auto& list = messages_[conversationId];
  const QDateTime end = QDateTime::currentDateTimeUtc().addSecs(-60 * endingAgo.count());
  Json newest;
  for (int i = 0; i < count; ++i) {
    std::string role = "assistant";
    std::string words;
    // A cycle of five: user, assistant, user, assistant, system. A count of 10000 ends at i =
    // 9999, and 9999 % 5 = 4, so such a thread ends with a system line.
    switch (i % 5) {
      case 0:
      case 2:
        role = "user";
        words = "Could you look at option " + std::to_string(i) + " and book it if it is free?";
        break;
      case 4:
        role = "system";
        words = "Brivo paused while you were away";
        break;
      default:
        words = longThreadReply(i);
    }
    newest = Json{{"id", "l" + conversationId + "-" + std::to_string(++nextId_)},
                  {"conversationId", conversationId},
                  {"role", role},
                  {"text", words},
                  {"title", nullptr},
                  {"card", nullptr},
                  {"clientId", nullptr},
                  {"createdAt",
                   end.addSecs(-60LL * (count - 1 - i)).toString(Qt::ISODateWithMs).toStdString()}};
    list.push_back(newest);
  }
  sortByTime(list);
  return newest;
}

// Only the thread changes: the conversation's lastMessage and updatedAt stay as they are and no
// event is sent, so a caller that wants clients to hear of it must push one, as postCards does. A
// createdAt in the past puts the message at its place in the thread.
Json FakeConversations::addMessage(Json message) {
  std::lock_guard lock(mutex_);
  if (!message.contains("id")) message["id"] = "m" + std::to_string(++nextId_);
  if (!message.contains("createdAt")) message["createdAt"] = isoNow();
  auto& list = messages_[textOf(message, "conversationId")];
  list.push_back(message);
  sortByTime(list);
  return message;
}

// An unknown id is ignored without a sign. updatedAt moves only when it is among the fields.
void FakeConversations::update(const std::string& conversationId, const Json& fields) {
  std::lock_guard lock(mutex_);
  if (Json* c = findConversation(conversationId))
    for (const auto& [key, value] : fields.items()) (*c)[key] = value;
}

// Sends are keyed by id, so adding one with the same id replaces the earlier one.
Json FakeConversations::addSend(Json send) {
  std::lock_guard lock(mutex_);
  sends_[textOf(send, "id")] = send;
  return send;
}

std::vector<Json> FakeConversations::addSampleCards(const std::string& conversationId) {
  // addSend does not advance nextId_ but the cards posted below do, so a later call gets a new
  // send id. With nextId_ at 7 and conversation "c1" the id is "s-c1-8".
  const std::string sendId = "s-" + conversationId + "-" + std::to_string(nextId_ + 1);
  // The send is stored before its countdown card is announced, so a client that acts on the card
  // at once finds it under /v1/sends/<id>. The card near the end of the list repeats the same id
  // and fields.
  addSend({{"id", sendId},
           {"at", isoNow(std::chrono::seconds(30))},
           {"seconds", 30},
           {"to", "Asha"},
           {"text", "Running ten minutes late, see you at eight."},
           {"state", "waiting"},
           {"app", "WhatsApp"},
           {"toolkit", "whatsapp"}});
  const Json cards = Json::array({
      {{"kind", "approval"},
       {"status", "pending"},
       {"title", "Book the table for four at 8 pm?"},
       {"detail", "Place: Olive Bistro\nWhen: Friday 8 pm"},
       {"alwaysAllows", "booking tables under 4 people"}},
      {{"kind", "approval"},
       {"status", "pending"},
       {"email", true},
       {"title", "Send this reply to Priya?"},
       {"detail", "Thanks, Friday works for me."}},
      {{"kind", "connect"},
       {"status", "pending"},
       {"toolkit", "gmail"},
       {"title", "Connect Gmail"},
       {"url", connectUrl},
       {"use", Json::array({{{"id", "acc-1"}, {"address", "me@example.com"}},
                            {{"id", "acc-2"}, {"address", "work@example.com"}}})}},
      {{"kind", "question"},
       {"status", "pending"},
       {"title", "Which time suits you?"},
       {"options", Json::array({"7 pm", "8 pm", "9 pm"})}},
      {{"kind", "question"},
       {"status", "pending"},
       {"taskId", "t-signin"},
       {"secret", true},
       {"title", "Enter the OTP sent to your phone"}},
      {{"kind", "question"},
       {"status", "pending"},
       {"taskId", "t-signin"},
       {"title", "What is your mobile number?"}},
      {{"kind", "question"},
       {"status", "pending"},
       {"look", "invite"},
       {"title", "**Design review** with Priya and Arjun\n\nThursday, 3–4 pm · Meeting room 2"},
       {"options", Json::array({"Accept", "Decline", "Suggest another time"})}},
      {{"kind", "question"},
       {"status", "pending"},
       {"look", "multi"},
       {"title", "Which toppings?"},
       {"options", Json::array({"Olives", "Mushrooms", "Peppers"})}},
      {{"kind", "question"},
       {"status", "pending"},
       {"step", "STEP 2 OF 3"},
       {"title", "What is your cook's phone number?"}},
      {{"kind", "question"},
       {"status", "answered"},
       {"title", "This week"},
       {"rows",
        Json::array({{{"title", "Rent paid"}, {"detail", "₹32,000 on Monday"}},
                     {{"title", "Electricity"}, {"detail", "Due Friday"}, {"badge", "Soon"}},
                     {{"icon", "status"}, {"title", "Checking your inbox"}}})}},
      {{"kind", "human_check"}, {"status", "pending"}, {"title", ""}},
      {{"kind", "takeover"}, {"status", "pending"}, {"taskId", "t-drive"}, {"title", ""}},
      {{"kind", "countdown"},
       {"status", "pending"},
       {"title", "Message to Asha"},
       {"send",
        {{"id", sendId},
         {"at", isoNow(std::chrono::seconds(30))},
         {"seconds", 30},
         {"to", "Asha"},
         {"text", "Running ten minutes late, see you at eight."},
         {"state", "waiting"},
         {"app", "WhatsApp"},
         {"toolkit", "whatsapp"}}}},
      {{"kind", "payment"}, {"status", "pending"}, {"title", "Pay for the tickets"}},
  });
  return postCards(conversationId, cards);
}

std::vector<Json> FakeConversations::postCards(const std::string& conversationId,
                                               const Json& cards) {
  std::vector<Json> added;
  int n = 0;
  // Every card needs a "title" key, even an empty one, because reading a missing key of a const
  // object is undefined. The growing offset gives the cards separate, rising times; with equal
  // times, a page cut with "before" at one of them would leave out the others.
  for (const Json& card : cards) {
    added.push_back(addMessage({{"conversationId", conversationId},
                                {"role", "card"},
                                {"text", ""},
                                {"title", card["title"]},
                                {"card", card},
                                {"clientId", nullptr},
                                {"createdAt", isoNow(std::chrono::milliseconds(++n))}}));
  }
  // Events go out only after all the cards are stored, so a client that reloads the thread on the
  // first event finds the whole set.
  for (const Json& message : added)
    events_.push(
        Json{{"type", "message.updated"}, {"conversationId", conversationId}, {"data", message}});
  return added;
}

// Three ways to pay: a UPI link, a QR code shown in a frame, and a link that waits for approval.
// Expiry times count from this call. In the last card the unit amounts are in cents: 2 × 1800 +
// 550 = 4150, which is the $41.50 of amountText.
std::vector<Json> FakeConversations::addPaymentCards(const std::string& conversationId) {
  const Json cards = Json::array({
      {{"kind", "payment"},
       {"status", "pending"},
       {"title", ""},
       {"detail", "The seats are held while you pay."},
       {"payment",
        {{"upi",
          {{"uri",
            "upi://pay?pa=tickets@okaxis&pn=City%2520Cinemas&am=499.00&cu=INR&tn=Two%20seats"}}},
         {"total", "₹499"},
         {"site", "City Cinemas"},
         {"host", "citycinemas.example"},
         {"url", "https://citycinemas.example/pay"},
         {"expiresAt", isoNow(std::chrono::minutes(9))}}}},
      {{"kind", "payment"},
       {"status", "pending"},
       {"title", "Scan to pay for the groceries"},
       {"payment",
        {{"qrFrameId", "frame-qr-1"},
         {"total", "₹1,240"},
         {"host", "www.freshbasket.example"},
         {"url", "https://www.freshbasket.example/checkout"}}}},
      {{"kind", "payment"},
       {"status", "pending"},
       {"title", "Approve the order at Blue Bottle"},
       {"detail", "Two bags of beans and a filter."},
       {"payment",
        {{"site", "Blue Bottle"},
         {"url", "https://shop.bluebottle.example/checkout"},
         {"expiresAt", isoNow(std::chrono::minutes(14))},
         {"link",
          {{"status", "pending_approval"},
           {"amountText", "$41.50"},
           {"merchant", "Blue Bottle"},
           {"approvalUrl", "https://link.example/approve/ord-1"},
           {"items",
            Json::array({{{"name", "Hayes Valley beans"}, {"quantity", 2}, {"unitAmount", 1800}},
                         {{"name", "Paper filters"}, {"quantity", 1}, {"unitAmount", 550}}})},
           {"test", true}}}}}},
  });
  return postCards(conversationId, cards);
}

// Returns a copy, so the caller can use it without the lock and sees no later change. Null means
// there is no such conversation, which the /_fake routes test for.
Json FakeConversations::conversation(const std::string& id) const {
  std::lock_guard lock(mutex_);
  for (const Json& c : conversations_)
    if (textOf(c, "id") == id) return c;
  return nullptr;
}

std::vector<Json> FakeConversations::messagesOf(const std::string& conversationId) const {
  std::lock_guard lock(mutex_);
  const auto it = messages_.find(conversationId);
  return it == messages_.end() ? std::vector<Json>{} : it->second;
}

// Quiet means that no reply is queued and none is playing. playing_ is cleared after a reply's
// last events are pushed, so by then its message is stored and its events are out. It also returns
// when the limit passes, without saying which of the two happened.
void FakeConversations::waitForQuiet(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, limit, [this] { return replies_.empty() && playing_.empty(); });
}

// The caller holds mutex_. The pointer goes into the vector, so adding or deleting a conversation
// can invalidate it; look it up again after the lock has been released.
Json* FakeConversations::findConversation(const std::string& id) {
  for (Json& c : conversations_)
    if (textOf(c, "id") == id) return &c;
  return nullptr;
}

Json FakeConversations::message(const std::string& id) const {
  std::lock_guard lock(mutex_);
  for (const auto& [conversation, list] : messages_)
    for (const Json& m : list)
      if (textOf(m, "id") == id) return m;
  return nullptr;
}

// As with findConversation, the caller holds mutex_ and must not keep the pointer past a change to
// the thread. All threads are searched, since a card is named by its message id alone.
Json* FakeConversations::findMessage(const std::string& id) {
  for (auto& [conversation, list] : messages_)
    for (Json& m : list)
      if (textOf(m, "id") == id) return &m;
  return nullptr;
}

// The activity text exists only while the status is "working"; any other status clears it. The new
// updatedAt moves the conversation to the top of the list. The caller holds mutex_, as the
// reference points into the store.
void FakeConversations::touch(Json& conversation, const std::string& status) {
  conversation["status"] = status;
  conversation["activity"] = status == "working" ? Json("Thinking it over") : Json(nullptr);
  conversation["updatedAt"] = isoNow();
}

// ---- routes

Response FakeConversations::route(const FakeService::Request& request) {
  // The query is cut off first; when there is no "?", find gives npos and substr keeps the whole
  // target. So "/v1/cards/m7?x=1" is matched as v1, cards, m7.
  const std::vector<std::string> segments =
      segmentsOf(request.target.substr(0, request.target.find('?')));
  // v1, then the collection, then the rest.
  if (segments.size() < 2 || segments[0] != "v1") return error(404, "not_found", "No such route.");
  const std::string& collection = segments[1];
  if (collection == "conversations") return conversationRoute(request, segments);
  if (collection == "chat" && request.method == "POST") return chat(bodyOf(request));
  if (collection == "cards" && segments.size() == 3 && request.method == "POST")
    return resolveCard(segments[2], bodyOf(request));
  if (collection == "sends") return sendRoute(request.method, segments);
  // These two task actions succeed for whatever task id is given and change nothing in the store.
  if (collection == "tasks" && segments.size() == 4 &&
      (segments[3] == "handback" || segments[3] == "sign-in"))
    return ok(Json::object());
  return error(404, "not_found", "No such route.");
}

Response FakeConversations::conversationRoute(const FakeService::Request& request,
                                              const std::vector<std::string>& segments) {
  // A unique_lock, because the branches for posting and stopping must release it before they call
  // methods that lock mutex_ themselves.
  std::unique_lock lock(mutex_);
  if (segments.size() == 2 && request.method == "GET") {
    // A copy is sorted, most recently updated first; the store keeps its order of insertion.
    std::vector<Json> items = conversations_;
    std::stable_sort(items.begin(), items.end(), [](const Json& a, const Json& b) {
      return textOf(a, "updatedAt") > textOf(b, "updatedAt");
    });
    return ok(Json{{"items", items}});
  }
  if (segments.size() < 3) return error(404, "not_found", "No such route.");
  const std::string id = segments[2];
  Json* conversation = findConversation(id);
  if (!conversation) return error(404, "not_found", "That conversation no longer exists.");

  if (segments.size() == 3) {
    if (request.method == "GET") return ok(*conversation);
    // Only the title can be changed here; other fields of the body are ignored. The rename also
    // counts as an update, so the conversation moves up the list.
    if (request.method == "PATCH") {
      (*conversation)["title"] = textOf(bodyOf(request), "title");
      (*conversation)["updatedAt"] = isoNow();
      return ok(*conversation);
    }
    if (request.method == "DELETE") {
      // After this line the conversation pointer must not be used. A reply still playing for this
      // id finds no conversation at its end and then sends no conversation.updated.
      std::erase_if(conversations_, [&](const Json& c) { return textOf(c, "id") == id; });
      messages_.erase(id);
      return Response::empty(204);
    }
  }
  if (segments.size() == 4 && segments[3] == "messages") {
    if (request.method == "POST") {
      lock.unlock();
      // The conversation may be deleted between the unlock and the next lock, which is why
      // postMessage looks it up again.
      return postMessage(id, bodyOf(request));
    }
    if (request.method == "GET") {
      const auto& all = messages_[id];
      const std::string before = request.queryValue("before");
      // A missing or unreadable limit reads as 0 and is raised to 1, so a request without one gets
      // a single message.
      const long limit = std::max(1L, std::atol(request.queryValue("limit").c_str()));
      auto end =
          before.empty() ? all.end() : std::find_if(all.begin(), all.end(), [&](const Json& m) {
            return textOf(m, "createdAt") >= before;
          });
      // The page is the last messages before end, oldest first, and relies on the thread being
      // sorted. With six messages and limit=4 the first page holds 3 to 6; asking before the time
      // of 3 leaves only two, so it holds 1 and 2; asking before the time of 1 gives an empty
      // page.
      auto begin = end - std::min<long>(limit, end - all.begin());
      return ok(Json{{"items", std::vector<Json>(begin, end)}});
    }
  }
  if (segments.size() == 4 && segments[3] == "stop" && request.method == "POST") {
    lock.unlock();
    return stop(id);
  }
  return error(404, "not_found", "No such route.");
}

// The caller holds mutex_. The repeat check covers this conversation only; chat does its own
// across all threads. Without a client id, each call stores a new message.
Json FakeConversations::storeUserMessage(const std::string& conversationId, const Json& body) {
  const std::string clientId = textOf(body, "clientId");
  auto& list = messages_[conversationId];
  // A post sent again (a retry after a lost reply) finds what the first one stored.
  if (!clientId.empty())
    for (const Json& m : list)
      if (textOf(m, "clientId") == clientId) return m;
  // Attachments are recorded by id alone, with the name, type and sizes left blank, and "media" is
  // set only when there is at least one.
  Json media = Json::array();
  if (const auto ids = body.find("mediaIds"); ids != body.end() && ids->is_array())
    for (const Json& mediaId : *ids)
      media.push_back(Json{
          {"id", mediaId}, {"name", ""}, {"mime", ""}, {"width", 0}, {"height", 0}, {"bytes", 0}});
  Json message{{"id", "m" + std::to_string(++nextId_)},
               {"conversationId", conversationId},
               {"role", "user"},
               {"text", textOf(body, "text")},
               {"title", nullptr},
               {"card", nullptr},
               {"clientId", clientId.empty() ? Json(nullptr) : Json(clientId)},
               {"createdAt", isoNow()}};
  if (!media.empty()) message["media"] = media;
  list.push_back(message);
  return message;
}

// The user's message comes back in the response and no event is sent for it. The response does not
// wait for the assistant, whose reply arrives later through the feed.
Response FakeConversations::postMessage(const std::string& conversationId, const Json& body) {
  Json message;
  {
    std::lock_guard lock(mutex_);
    Json* conversation = findConversation(conversationId);
    if (!conversation) return error(404, "not_found", "That conversation no longer exists.");
    message = storeUserMessage(conversationId, body);
    (*conversation)["lastMessage"] = message["text"];
  }
  // Called after the block above has released mutex_, because play takes it. With assistant off,
  // the message is stored and nothing answers.
  if (assistant) play({conversationId, textOf(message, "text")});
  return ok(Json{{"message", message}});
}

Response FakeConversations::chat(const Json& body) {
  Json conversation;
  Json message;
  {
    std::lock_guard lock(mutex_);
    // A first message sent again (a retry after a lost reply) finds the conversation it made.
    const std::string clientId = textOf(body, "clientId");
    // The conversation is not known yet, so all threads are searched. Returning from here skips
    // play, so the repeat starts no second reply; it gets the conversation as it is now, which may
    // already be working or answered.
    if (!clientId.empty())
      for (const auto& [conversationId, list] : messages_)
        for (const Json& m : list)
          if (textOf(m, "clientId") == clientId)
            if (const Json* made = findConversation(conversationId))
              return ok(Json{{"conversation", *made}, {"message", m}});
    const std::string words = textOf(body, "text");
    const std::string now = isoNow();
    conversation = Json{{"id", "c" + std::to_string(++nextId_)},
                        {"title", words.substr(0, 40)},
                        {"kind", "chat"},
                        {"status", "idle"},
                        {"activity", nullptr},
                        {"lastMessage", words},
                        {"emoji", nullptr},
                        {"category", nullptr},
                        {"needsYou", 0},
                        {"callId", nullptr},
                        {"createdAt", now},
                        {"updatedAt", now}};
    // The store gets its own copy. The local one stays "idle" and goes into the response, whatever
    // the player does to the stored one meanwhile.
    conversations_.push_back(conversation);
    message = storeUserMessage(conversation["id"], body);
  }
  if (assistant) play({conversation["id"], textOf(message, "text")});
  return ok(Json{{"conversation", conversation}, {"message", message}});
}

Response FakeConversations::stop(const std::string& conversationId) {
  std::lock_guard lock(mutex_);
  const bool running = playing_ == conversationId ||
                       std::any_of(replies_.begin(), replies_.end(), [&](const Reply& r) {
                         return r.conversationId == conversationId;
                       });
  // The id is noted only when there is a reply to stop; left behind, it would cut the next one off
  // at its start. One note ends one reply: playLoop removes it, and a second reply queued for the
  // same conversation then plays in full. A reply stopped while still queued ends as a message
  // with empty text.
  if (running) stopping_.insert(conversationId);
  // Wakes the player from its pause between pieces, so the stop takes effect without waiting out
  // the interval.
  wake_.notify_all();
  return ok(Json{{"stopped", running}});
}

// A card not stored here is first offered to resolveElsewhere, when that is set; if it gives no
// answer, the search below ends in a 404. The card is looked up a second time because the lock was
// released in between.
Response FakeConversations::resolveCard(const std::string& messageId, const Json& body) {
  bool stored = false;
  {
    std::lock_guard lock(mutex_);
    stored = findMessage(messageId) != nullptr;
  }
  // Outside the lock: the other store reads and changes conversations.
  if (!stored && resolveElsewhere) {
    if (std::optional<Json> answered = resolveElsewhere(messageId, body)) return ok(*answered);
  }
  Json updated;
  {
    std::lock_guard lock(mutex_);
    Json* message = findMessage(messageId);
    if (!message || !(*message)["card"].is_object())
      return error(404, "not_found", "That card no longer exists.");
    const std::string choice = textOf(body, "choice");
    Json& card = (*message)["card"];
    // Only "deny" and "answer" are told apart; any other choice, or none, approves. An "answer" in
    // the body is stored whatever the choice. The present status is not checked, so resolving a
    // card again overwrites it.
    card["status"] = choice == "deny" ? "denied" : choice == "answer" ? "answered" : "approved";
    if (body.contains("answer")) card["answer"] = body["answer"];
    updated = *message;
  }
  events_.push(Json{{"type", "message.updated"},
                    {"conversationId", updated["conversationId"]},
                    {"data", updated}});
  return ok(Json{{"message", updated}});
}

Response FakeConversations::sendRoute(const std::string& method,
                                      const std::vector<std::string>& segments) {
  std::lock_guard lock(mutex_);
  if (segments.size() < 3) return error(404, "not_found", "No such route.");
  const auto it = sends_.find(segments[2]);
  if (it == sends_.end()) return error(404, "not_found", "That send no longer exists.");
  Json& send = it->second;
  if (segments.size() == 3 && method == "GET") return ok(Json{{"send", send}});
  // An action that does not fit the state changes nothing and still answers with the send as it
  // stands: "stop" on a sent one leaves it "sent". "again" makes a stopped or failed send wait
  // anew, due in 10 seconds. This route does not watch the due time; here a waiting send becomes
  // "sent" only through "now".
  if (segments.size() == 4 && method == "POST") {
    const std::string action = segments[3];
    const std::string state = textOf(send, "state", "waiting");
    if (action == "stop" && (state == "waiting" || state == "sending")) send["state"] = "stopped";
    if (action == "now" && state == "waiting") send["state"] = "sent";
    if (action == "again" && (state == "stopped" || state == "failed")) {
      send["state"] = "waiting";
      send["at"] = isoNow(std::chrono::seconds(10));
    }
    return ok(Json{{"send", send}});
  }
  return error(404, "not_found", "No such route.");
}

// ---- the assistant

void FakeConversations::play(Reply reply) {
  std::lock_guard lock(mutex_);
  replies_.push_back(std::move(reply));
  // The thread starts with the first reply and serves all later ones, so replies play one at a
  // time, also across conversations. If it gets going early, it waits for mutex_ until this method
  // returns.
  if (!player_.joinable()) player_ = std::thread([this] { playLoop(); });
  wake_.notify_all();
}

void FakeConversations::playLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The lock is held at the top of each round, as the wait needs. quit_ is checked before the
    // queue is touched, so shutting down does not play what is left.
    wake_.wait(lock, [this] { return quit_ || !replies_.empty(); });
    if (quit_) return;
    Reply reply = std::move(replies_.front());
    replies_.pop_front();
    // Set under the same lock that took the reply off the queue, so that stop and waitForQuiet
    // never see it as neither queued nor playing.
    playing_ = reply.conversationId;
    const std::string id = reply.conversationId;
    // The id is fixed before streaming, so the deltas and the final message carry the same one and
    // a client can replace the streamed text with the stored message.
    const std::string messageId = "a" + std::to_string(++nextId_);
    const std::string answer =
        "Here is what I found for \"" + reply.text + "\": three good options, all open late.";
    Json* conversation = findConversation(id);
    if (conversation) touch(*conversation, "working");
    // A copy is taken so that the event can be pushed without the lock. It is null when the
    // conversation was deleted while the reply was queued; the reply still plays, but without this
    // event.
    Json working = conversation ? *conversation : Json();
    lock.unlock();
    if (!working.is_null())
      events_.push(
          Json{{"type", "conversation.updated"}, {"conversationId", id}, {"data", working}});

    std::string streamed;
    bool stopped = false;
    for (const std::string& piece : piecesOf(answer)) {
      lock.lock();
      // The wait is both the pause before a piece and the check for a stop. It gives false when
      // the interval simply passes, and the piece is sent; it gives true as soon as the service
      // quits or the conversation is stopped, even before the first piece.
      stopped = wake_.wait_for(lock, pieceInterval, [&] { return quit_ || stopping_.count(id); });
      lock.unlock();
      if (stopped) break;
      streamed += piece;
      events_.push(Json{{"type", "message.delta"},
                        {"conversationId", id},
                        {"data", {{"id", messageId}, {"conversationId", id}, {"delta", piece}}}});
    }

    lock.lock();
    stopping_.erase(id);
    Json message{{"id", messageId},     {"conversationId", id}, {"role", "assistant"},
                 {"text", streamed},    {"title", nullptr},     {"card", nullptr},
                 {"clientId", nullptr}, {"createdAt", isoNow()}};
    // A stopped reply is kept with the text streamed so far, so the stored message equals the sum
    // of its deltas.
    messages_[id].push_back(message);
    // Looked up again, as the earlier pointer may be invalid after the lock was released and
    // conversations were added or deleted.
    conversation = findConversation(id);
    if (conversation) {
      touch(*conversation, "idle");
      (*conversation)["lastMessage"] = streamed;
    }
    Json idle = conversation ? *conversation : Json();
    lock.unlock();
    // The finished message goes out before the conversation turns idle, so a client that sees
    // "idle" already has the full text.
    events_.push(Json{{"type", "message.updated"}, {"conversationId", id}, {"data", message}});
    if (!idle.is_null())
      events_.push(Json{{"type", "conversation.updated"}, {"conversationId", id}, {"data", idle}});
    lock.lock();
    // Cleared last, after the events; done sooner, waitForQuiet could return before they were
    // pushed. The notification is what wakes it.
    playing_.clear();
    wake_.notify_all();
  }
}

// For one call on a store, since the ids are fixed and a second call would add them all again.
// Each history ends at its conversation's updatedAt, so threads and list agree.
void FakeConversations::seedForLocalRuns() {
  const auto ago = [](int minutes) { return isoNow(std::chrono::minutes(-minutes)); };
  addConversation({{"id", "c-dinner"},
                   {"title", "Dinner on Friday"},
                   {"status", "waiting"},
                   {"needsYou", 1},
                   {"category", "food"},
                   {"lastMessage", "Which of the three places should I book?"},
                   {"updatedAt", ago(3)}});
  addHistory("c-dinner", 6, std::chrono::minutes(3));
  addConversation({{"id", "c-lisbon"},
                   {"title", "Trip to Lisbon"},
                   {"category", "travel"},
                   {"lastMessage", "Your flights are booked."},
                   {"updatedAt", ago(60 * 26)}});
  addHistory("c-lisbon", 12, std::chrono::minutes(60 * 26));
  addConversation({{"id", "c-history"},
                   {"title", "Everything about the garden"},
                   {"category", "home"},
                   {"lastMessage", "Here is answer number 5000."},
                   {"updatedAt", ago(60 * 24 * 3)}});
  // 10000 messages make 5000 pairs, so the last one is "Here is answer number 5000.", the same as
  // lastMessage above. The length gives paging something to work through.
  addHistory("c-history", 10000, std::chrono::minutes(60 * 24 * 3));
  // A picture and a PDF sent, and the reply's own picture and document (the media store seeds
  // the files under these ids).
  addConversation({{"id", "c-balcony"},
                   {"title", "Balcony railing"},
                   {"category", "home"},
                   {"lastMessage", "Here is the quote, with their photo of the finish."},
                   {"updatedAt", ago(60 * 4)}});
  // The byte counts are measured from the seed files themselves, so they stay right when a seed
  // changes.
  const Json photo = {{"id", kSeedPhotoId},         {"name", "balcony.png"},
                      {"mime", "image/png"},        {"width", kSeedPhotoWidth},
                      {"height", kSeedPhotoHeight}, {"bytes", seedPhotoPng().size()}};
  const Json pdf = {
      {"id", kSeedPdfId}, {"name", "Railing quote.pdf"}, {"mime", "application/pdf"}, {"width", 0},
      {"height", 0},      {"bytes", seedPdf().size()}};
  addMessage({{"id", "c-balcony-1"},
              {"conversationId", "c-balcony"},
              {"role", "user"},
              {"text", "Can you get a quote for a railing like this? Their old offer is attached."},
              {"media", Json::array({photo, pdf})},
              {"createdAt", ago(60 * 4 + 2)}});
  addMessage({{"id", "c-balcony-2"},
              {"conversationId", "c-balcony"},
              {"role", "assistant"},
              {"text", "Here is the quote, with their photo of the finish."},
              {"media", Json::array({photo, pdf})},
              {"createdAt", ago(60 * 4)}});
  addConversation({{"id", "c-routine"},
                   {"title", "Morning briefing"},
                   {"kind", "routine"},
                   {"lastMessage", "Three meetings today, the first at 10:00."},
                   {"updatedAt", ago(60 * 24 * 5)}});
  addHistory("c-routine", 2, std::chrono::minutes(60 * 24 * 5));
  addConversation({{"id", "c-call"},
                   {"title", "Call to the dentist"},
                   {"kind", "call"},
                   {"callId", "k-dentist"},
                   {"category", "health"},
                   {"lastMessage", "Booked for Tuesday at 9:30."},
                   {"updatedAt", ago(60 * 24 * 9)}});
  addHistory("c-call", 4, std::chrono::minutes(60 * 24 * 9));
  // These are 11 to 15 days old, with "c-older-1" the newest, and so come below the other seeds in
  // the list.
  for (int i = 1; i <= 5; ++i) {
    const std::string id = "c-older-" + std::to_string(i);
    addConversation({{"id", id},
                     {"title", "Older chat " + std::to_string(i)},
                     {"lastMessage", "Done."},
                     {"updatedAt", ago(60 * 24 * (10 + i))}});
    addHistory(id, 2, std::chrono::minutes(60 * 24 * (10 + i)));
  }
}

// The handlers keep references to the store and the service, so both must outlive the serving of
// requests. The /_fake routes let a local run cause events and content that the normal routes do
// not, and they refuse callers from other machines.
void installConversationRoutes(FakeService& service, FakeConversations& store) {
  const auto handler = [&store](const FakeService::Request& request) {
    return store.route(request);
  };
  service.on("GET", "/v1/conversations", handler);
  for (const char* method : {"GET", "PATCH", "DELETE", "POST"})
    service.onPrefix(method, "/v1/conversations/", handler);
  service.on("POST", "/v1/chat", handler);
  service.onPrefix("POST", "/v1/cards/", handler);
  service.onPrefix("GET", "/v1/sends/", handler);
  service.onPrefix("POST", "/v1/sends/", handler);
  service.onPrefix("POST", "/v1/tasks/", handler);

  service.on("POST", "/_fake/event", [&store](const FakeService::Request& request) {
    if (!fromLoopback(request)) return error(403, "forbidden", "Only from this machine.");
    // With exceptions turned off, a body that is not JSON parses to a discarded value, which is
    // not an object and so gets the 400 below. The other /_fake routes rely on the same.
    const Json event = Json::parse(request.body, nullptr, false);
    if (!event.is_object() || !event.contains("type"))
      return error(400, "bad_request", "Send an event object with a type.");
    // The event goes to the feed as given and the store is not changed; the response shows the
    // number and time it got.
    return ok(store.events_.push(event));
  });
  service.on("POST", "/_fake/cards", [&store](const FakeService::Request& request) {
    if (!fromLoopback(request)) return error(403, "forbidden", "Only from this machine.");
    const Json body = Json::parse(request.body, nullptr, false);
    const std::string id = body.is_object() ? textOf(body, "conversationId") : std::string();
    if (id.empty() || store.conversation(id).is_null())
      return error(400, "bad_request", "Name a stored conversation as conversationId.");
    return ok(Json{{"messages", store.addSampleCards(id)}});
  });
  service.on("POST", "/_fake/payments", [&store](const FakeService::Request& request) {
    if (!fromLoopback(request)) return error(403, "forbidden", "Only from this machine.");
    const Json body = Json::parse(request.body, nullptr, false);
    const std::string id = body.is_object() ? textOf(body, "conversationId") : std::string();
    if (id.empty() || store.conversation(id).is_null())
      return error(400, "bad_request", "Name a stored conversation as conversationId.");
    return ok(Json{{"messages", store.addPaymentCards(id)}});
  });
  service.on("POST", "/_fake/long-thread", [&store](const FakeService::Request& request) {
    if (!fromLoopback(request)) return error(403, "forbidden", "Only from this machine.");
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object()) return error(400, "bad_request", "Send an object.");
    const std::string id = textOf(body, "conversationId");
    // The opposite of the two routes above: the id must be unused, so that the thread is not mixed
    // into an existing one.
    if (id.empty() || !store.conversation(id).is_null())
      return error(400, "bad_request", "Name a new conversation as conversationId.");
    // Kept as JSON so that a wrong type can be answered with a 400. The type is checked before the
    // value is read, and a number written as 500.0 is refused because it is not an integer.
    const Json count = body.value("count", Json(10000));
    if (!count.is_number_integer() || count.get<long long>() < 1 || count.get<long long>() > 100000)
      return error(400, "bad_request", "Ask for 1 to 100000 messages as count.");
    store.addConversation({{"id", id}, {"title", textOf(body, "title", "A long thread")}});
    const Json newest = store.addLongThread(id, count.get<int>());
    // Done before the conversation is read back, so the event and the response carry the last
    // message. newest is not null here, because count is at least 1. One event announces the whole
    // thread, not one for each message.
    store.update(id, {{"lastMessage", newest["text"]}});
    const Json conversation = store.conversation(id);
    store.events_.push(
        Json{{"type", "conversation.updated"}, {"conversationId", id}, {"data", conversation}});
    return ok(Json{{"conversation", conversation}, {"messages", count}});
  });
  service.on("POST", "/_fake/next", [&service](const FakeService::Request& request) {
    if (!fromLoopback(request)) return error(403, "forbidden", "Only from this machine.");
    const Json next = Json::parse(request.body, nullptr, false);
    if (!next.is_object() || !next.contains("method") || !next.contains("path"))
      return error(400, "bad_request", "Send method, path and the answer's status or body.");
    // The status is 200 unless given. Without a "body" key the answer is empty; a body given as
    // null is sent as the JSON text "null".
    const int status = next.value("status", 200);
    const auto body = next.find("body");
    service.enqueue(
        textOf(next, "method"), textOf(next, "path"),
        body == next.end() ? Response::empty(status) : Response::json(status, body->dump()));
    return Response::empty(204);
  });
}
