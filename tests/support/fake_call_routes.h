#pragma once

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake_service.h"

class FakeConversations;
class FakeEventFeed;

// The user's phone calls at /v1/calls over an in-memory list: the list (newest 50), placing a
// call (which opens its call conversation), one call, deleting it (409 while it runs), the answer
// to the question the assistant waits on (409 when it waits on none), the recording (a short MP3
// tone; 404 without one) and its deletion, and the forwarding set-up at /v1/calls/inbound/number
// (404 until one exists; a number without digits is refused with 400). A post-call question is
// answered through the card resolution of the conversations: the question closes and its call
// conversation waits for one thing less.
//
// POST /_fake/call-run ({"callId"}, else the newest call; only from this machine) plays the call
// over "call.updated": ringing, on the call, then completed with its transcript, recording and
// questions and an outcome message in its conversation; the summary comes a few fetches of the
// call later.
class FakeCalls {
 public:
  using Json = nlohmann::ordered_json;

  FakeCalls(FakeConversations& conversations, FakeEventFeed& events);
  ~FakeCalls();
  FakeCalls(const FakeCalls&) = delete;
  FakeCalls& operator=(const FakeCalls&) = delete;

  // The time between two steps of a played call.
  std::chrono::milliseconds runStep{1500};
  // How many fetches of a finished call come before its summary does.
  int fetchesBeforeSummary = 2;

  // A call record; missing keys take defaults (an outbound call completed a minute ago).
  Json addCall(Json call);
  Json call(const std::string& id) const;
  std::vector<Json> calls() const;
  // The set-up GET answers; none answers 404.
  void setForwardSetup(std::optional<Json> setup);
  std::optional<Json> forwardSetup() const;
  // The summary the call gets on its n-th fetch from now.
  void writeSummaryAfter(const std::string& id, int fetches, std::string summary);
  // Stores the call's new fields and announces it over "call.updated" (without its transcript, as
  // the service does); answers the stored call, null for an unknown one.
  Json change(const std::string& id, const Json& fields);
  // Plays a call as /_fake/call-run does; answers false for an unknown call.
  bool run(const std::string& id);
  void stopRuns();

  // Calls of every phase, two of them with a conversation (one with open questions).
  void seedForLocalRuns();

  // The recording every call with one serves: a second of tone, MP3.
  static QByteArray recordingBytes();

 private:
  friend void installCallRoutes(FakeService& service, FakeCalls& calls);
  FakeService::Response route(const FakeService::Request& request);
  FakeService::Response place(const Json& body);
  std::optional<Json> resolveQuestion(const std::string& id, const Json& body);
  Json* find(const std::string& id);
  void play(std::string id);

  FakeConversations& conversations_;
  FakeEventFeed& events_;
  mutable std::mutex mutex_;
  std::vector<Json> calls_;
  std::optional<Json> forward_;
  std::map<std::string, int> fetchesLeft_;
  std::map<std::string, std::string> pendingSummary_;
  long long nextId_ = 0;
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> runs_;
};

// The store must outlive the service's use of it.
void installCallRoutes(FakeService& service, FakeCalls& calls);
