#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fake_service.h"

// The live event stream of the fake service at /v1/events: numbered events, and on every
// connection a "ready" that names the newest number (and asks for a resync when the client saw
// numbers this service never sent, as after a restart).
class FakeEventFeed {
 public:
  using Json = nlohmann::ordered_json;

  explicit FakeEventFeed(FakeService& service);

  // Numbers the event (`seq`), adds `at` when missing, and sends it. Thread-safe.
  Json push(Json event);
  // A comment line that keeps an idle connection from timing out.
  void keepAlive();
  long long head() const;
  std::shared_ptr<FakeService::EventStream> stream() const { return stream_; }

 private:
  std::shared_ptr<FakeService::EventStream> stream_;
  mutable std::mutex mutex_;
  long long seq_ = 0;
};

// The conversation, message, chat, stop, card and pending-send endpoints over an in-memory
// store, in the service's JSON. Posted messages are stored (a repeated client id answers the
// stored copy); with `assistant` on, each is answered over the event stream: the conversation
// turns working, the reply streams in pieces, the message is updated whole and the
// conversation turns idle. `/stop` ends a reply under way.
//
// POST /_fake/event (an event object) pushes any event, POST /_fake/cards ({"conversationId"})
// posts one card of each kind into a conversation, POST /_fake/payments ({"conversationId"})
// one payment card of each form, POST /_fake/long-thread ({"conversationId", "title", "count"})
// starts a conversation of that id with `count` messages (10,000 unless given, at most
// 100,000) of a long thread, and POST /_fake/next ({"method", "path", "status", "body"}) sets
// the next answer of a route; all only from the loopback interface.
class FakeConversations {
 public:
  using Json = nlohmann::ordered_json;

  explicit FakeConversations(FakeEventFeed& events) : events_(events) {}
  ~FakeConversations();
  FakeConversations(const FakeConversations&) = delete;
  FakeConversations& operator=(const FakeConversations&) = delete;

  // Answers posted messages over the event stream.
  bool assistant = false;
  // Where the sample connect card sends the user to grant access.
  std::string connectUrl = "https://accounts.example.com/consent";
  std::chrono::milliseconds pieceInterval{30};
  // Resolves a card that is not a stored message (a post-call question); none answers 404.
  std::function<std::optional<Json>(const std::string& id, const Json& body)> resolveElsewhere;

  // A conversation record; missing keys take defaults (idle chat, times now).
  Json addConversation(Json conversation);
  // Messages of the conversation, oldest first: alternately the user's and the assistant's,
  // a minute apart and ending `endingAgo` before now.
  void addHistory(const std::string& conversationId, int count,
                  std::chrono::minutes endingAgo = std::chrono::minutes(1));
  // Messages of the conversation as a long thread of real use, oldest first, a minute apart and
  // ending `endingAgo` before now, five at a time: a request of the user's, the assistant's reply
  // in Markdown of 0.2 to 2.2 KB (a paragraph, then lists, code blocks and links), another request
  // and reply, and a note of the system's. Answers the newest.
  Json addLongThread(const std::string& conversationId, int count,
                     std::chrono::minutes endingAgo = std::chrono::minutes(1));
  Json addMessage(Json message);
  // Sets the given keys of a stored conversation.
  void update(const std::string& conversationId, const Json& fields);
  Json addSend(Json send);
  // One card of each kind (and a countdown with its waiting send) into the conversation, each
  // announced over the event stream; answers the stored messages.
  std::vector<Json> addSampleCards(const std::string& conversationId);
  // One payment card of each form into the conversation: a UPI link, the site's QR frame, a
  // wallet checkout with items, each announced over the event stream.
  std::vector<Json> addPaymentCards(const std::string& conversationId);

  Json conversation(const std::string& id) const;
  std::vector<Json> messagesOf(const std::string& conversationId) const;
  // A stored message of any conversation, or null.
  Json message(const std::string& id) const;
  // Waits (real time, bounded) until no reply is being played.
  void waitForQuiet(std::chrono::milliseconds limit = std::chrono::seconds(5));

  // Eleven conversations of every kind and state, one with pictures and a PDF, one of them
  // 10,000 messages long.
  void seedForLocalRuns();

  // The time as the service writes it: UTC with milliseconds and a Z.
  static std::string isoNow(std::chrono::milliseconds offset = std::chrono::milliseconds(0));

 private:
  friend void installConversationRoutes(FakeService& service, FakeConversations& store);
  struct Reply {
    std::string conversationId;
    std::string text;
  };

  // Adds each card as a card message, in order, and announces each over the event stream.
  std::vector<Json> postCards(const std::string& conversationId, const Json& cards);
  FakeService::Response route(const FakeService::Request& request);
  FakeService::Response conversationRoute(const FakeService::Request& request,
                                          const std::vector<std::string>& segments);
  FakeService::Response postMessage(const std::string& conversationId, const Json& body);
  FakeService::Response chat(const Json& body);
  FakeService::Response stop(const std::string& conversationId);
  FakeService::Response resolveCard(const std::string& messageId, const Json& body);
  FakeService::Response sendRoute(const std::string& method,
                                  const std::vector<std::string>& segments);
  Json storeUserMessage(const std::string& conversationId, const Json& body);
  Json* findConversation(const std::string& id);
  Json* findMessage(const std::string& id);
  void touch(Json& conversation, const std::string& status);
  void play(Reply reply);
  void playLoop();

  FakeEventFeed& events_;
  mutable std::mutex mutex_;
  std::vector<Json> conversations_;
  std::map<std::string, std::vector<Json>> messages_;
  std::map<std::string, Json> sends_;
  long long nextId_ = 0;

  std::condition_variable wake_;
  std::deque<Reply> replies_;
  std::set<std::string> stopping_;
  std::string playing_;
  bool quit_ = false;
  std::thread player_;
};

// Installs the routes; the store and its feed must outlive the service's use of them.
void installConversationRoutes(FakeService& service, FakeConversations& store);
