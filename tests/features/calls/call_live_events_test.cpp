/*
 * Feeds call events into a live event feed and checks what they do to the call list and to a
 * single call in the provider container. An update changes the states that are alive, a resync
 * loads the list again, and an event too large to read has both the call and the list fetched
 * again. Two tests hand events to the feed directly, while the last sends one through an events
 * connection to the fake service. A state has to be held and loaded before an event can show in
 * it.
 */
#include "features/calls/presentation/providers/call_live_events.h"

#include <gtest/gtest.h>

#include "calls_fixture.h"
#include "core/network/network_providers.h"
#include "core/utils/json_limits.h"
#include "core/utils/log.h"
#include "features/calls/presentation/providers/calls_providers.h"
#include "features/events/data/events_connection.h"
#include "features/events/live_event_feed.h"

namespace {

using Json = nlohmann::ordered_json;

class CallLiveEventsTest : public CallsFixture {
 protected:
  void update(LiveEventFeed& feed, Json call) {
    feed.deliver("call.updated", std::move(call), std::nullopt);
  }
};

TEST_F(CallLiveEventsTest, AnUpdateReachesOnlyTheStateThatIsAlive) {
  calls.addCall({{"id", "c1"}, {"status", "ringing"}, {"transcript", Json::array()}});
  start();
  LiveEventFeed feed(*container, &registerCallEvents);
  update(feed, {{"id", "c1"}, {"status", "in-progress"}});
  // An update must not bring a state to life: nobody holds the list or the call yet, so neither
  // may exist afterwards.
  EXPECT_FALSE(container->exists(callsProvider));
  EXPECT_FALSE(container->exists(callProvider("c1")));

  // The handles go into kept, so both states stay alive beyond these lines.
  kept.push_back(container->keep(callsProvider));
  kept.push_back(container->listen(callProvider("c1"), [](const auto&) {}));
  ASSERT_TRUE(runUntil([&] {
    return container->readState(callsProvider).hasValue() &&
           container->readState(callProvider("c1")).hasValue();
  }));
  update(feed, {{"id", "c1"}, {"status", "in-progress"}});
  EXPECT_EQ(container->readState(callsProvider).value()[0].status, "in-progress");
  EXPECT_EQ(container->readState(callProvider("c1")).value().status, "in-progress");

  // A record without an id goes nowhere, and says so once.
  LogCapture log;
  update(feed, {{"status", "completed"}});
  update(feed, {{"status", "completed"}});
  // Neither of the two records was added as a new call, and together they leave a single log line.
  EXPECT_EQ(container->readState(callsProvider).value().size(), 1);
  EXPECT_EQ(log.lines(), QStringList{"[events] call.updated without a call id"});

  // A resync reloads the list.
  const int before = service.count("GET", "/v1/calls");
  feed.dispatcher().resync(true, false);
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/calls") == before + 1; }));
}

TEST_F(CallLiveEventsTest, ABurstOfResyncsLoadsTheListOnceMoreThanTheLoadOnItsWay) {
  calls.addCall({{"id", "c1"}, {"status", "completed"}});
  start();
  LiveEventFeed feed(*container, &registerCallEvents);
  kept.push_back(container->keep(callsProvider));
  ASSERT_TRUE(runUntil([&] { return container->readState(callsProvider).hasValue(); }));
  drain();
  const int before = service.count("GET", "/v1/calls");
  // This answer is held back, so the first reload is still on its way while the other resyncs come
  // in.
  FakeService::Response slow = FakeService::Response::json(200, R"({"items": []})");
  slow.hold = true;
  service.enqueue("GET", "/v1/calls", slow);
  for (int i = 0; i < 20; ++i) feed.dispatcher().resync(true, true);
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/calls") == before + 1; }));
  drain();
  service.releaseHeld();
  // The first of the 20 resyncs starts the held load and the other 19 share one more, which starts
  // once that load is done: before + 2 in all.
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/calls") == before + 2; }));
  drain();
  EXPECT_EQ(service.count("GET", "/v1/calls"), before + 2);
  // The held answer was an empty list, so one call here shows that the later load had the last
  // word.
  EXPECT_EQ(container->readState(callsProvider).value().size(), 1);
}

// A call whose transcript holds more values than a text from outside may: the stream cannot hand
// it over whole, so what it names is fetched again instead of the event being dropped.
TEST_F(CallLiveEventsTest, AnUpdateTooLargeToReadFromTheStreamFetchesTheCallAgain) {
  calls.addCall({{"id", "c1"},
                 {"status", "completed"},
                 {"summary", "Done."},
                 {"transcript", Json::array({{{"role", "caller"}, {"text", "Hi."}}})}});
  start();
  LiveEventFeed feed(*container, &registerCallEvents);
  kept.push_back(container->keep(callsProvider));
  kept.push_back(container->listen(callProvider("c1"), [](const auto&) {}));
  ASSERT_TRUE(runUntil([&] {
    return container->readState(callsProvider).hasValue() &&
           container->readState(callProvider("c1")).hasValue();
  }));
  // The callbacks refer to the feed, so the stream is stopped at the end of the test while the
  // feed is still there.
  auto stream = std::make_shared<EventsConnection>(
      container->read(apiClientProvider), [&feed](const AppEvent& e) { feed.deliver(e); },
      [&feed](bool resumed, bool resync) { feed.dispatcher().resync(resumed, resync); },
      [](EventsStatus) {});
  stream->start();
  ASSERT_TRUE(runUntil([&] { return stream->status() == EventsStatus::connected; }));
  drain();
  // Counted only after the stream is connected and things are quiet, so that loads caused by
  // connecting are not taken for the effect of the event.
  const int fetches = service.count("GET", "/v1/calls/c1");
  const int lists = service.count("GET", "/v1/calls");

  // The service has written the summary since; the event carries every turn.
  calls.writeSummaryAfter("c1", 0, "Booked for Tuesday.");
  Json turns = Json::array();
  // Each turn is an object with three fields, four values together, so this many turns pass the
  // limit by themselves. With a limit of 1000 it would be 251 turns and 1004 values.
  for (int i = 0; i < kMaxJsonValues / 4 + 1; ++i)
    turns.push_back({{"role", i % 2 ? "assistant" : "caller"}, {"text", "Yes."}, {"at", i}});
  LogCapture log;
  events.push(
      {{"type", "call.updated"},
       {"data", {{"id", "c1"}, {"status", "completed"}, {"transcript", std::move(turns)}}}});
  ASSERT_TRUE(runUntil([&] {
    // The event carries no summary, so the new text can only have come from fetching the call
    // again.
    return container->readState(callProvider("c1")).value().summary == "Booked for Tuesday.";
  }));
  EXPECT_EQ(service.count("GET", "/v1/calls/c1"), fetches + 1);
  EXPECT_EQ(service.count("GET", "/v1/calls"), lists + 1);
  EXPECT_TRUE(log.contains("[events] event too large: call.updated; reloading what it is about"));
  // The event has to be told apart from a broken one: too large leads to a reload, not to a
  // complaint about the frame.
  EXPECT_FALSE(log.contains("unreadable frame"));
  stream->stop();
  drain();
}

}  // namespace
