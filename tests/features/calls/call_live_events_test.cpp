#include "features/calls/presentation/providers/call_live_events.h"

#include <gtest/gtest.h>

#include "calls_fixture.h"
#include "core/utils/log.h"
#include "features/calls/presentation/providers/calls_providers.h"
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
  EXPECT_FALSE(container->exists(callsProvider));
  EXPECT_FALSE(container->exists(callProvider("c1")));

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
  EXPECT_EQ(container->readState(callsProvider).value().size(), 1);
  EXPECT_EQ(log.lines(), QStringList{"[events] call.updated without a call id"});

  // A resync reloads the list.
  const int before = service.count("GET", "/v1/calls");
  feed.dispatcher().resync(true, false);
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/calls") == before + 1; }));
}

}  // namespace
