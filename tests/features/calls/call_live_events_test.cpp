#include "features/calls/presentation/providers/call_live_events.h"

#include <gtest/gtest.h>

#include "calls_fixture.h"
#include "features/calls/presentation/providers/calls_providers.h"
#include "features/events/presentation/event_targets.h"

namespace {

using Json = nlohmann::ordered_json;

class CallLiveEventsTest : public CallsFixture {
 protected:
  EventTargets targets;
  void SetUp() override { registerCallEvents(targets); }
};

TEST_F(CallLiveEventsTest, AnUpdateReachesOnlyTheStateThatIsAlive) {
  calls.addCall({{"id", "c1"}, {"status", "ringing"}, {"transcript", Json::array()}});
  start();
  const Json update = {{"id", "c1"}, {"status", "in-progress"}};
  EXPECT_EQ(targets.callIdOf(update), "c1");
  EXPECT_EQ(targets.calls(*container), nullptr);
  EXPECT_EQ(targets.call(*container, "c1"), nullptr);
  EXPECT_FALSE(container->exists(callsProvider));
  EXPECT_FALSE(container->exists(callProvider("c1")));

  kept.push_back(container->keep(callsProvider));
  kept.push_back(container->listen(callProvider("c1"), [](const auto&) {}));
  ASSERT_TRUE(runUntil([&] {
    return container->readState(callsProvider).hasValue() &&
           container->readState(callProvider("c1")).hasValue();
  }));
  targets.calls(*container)->upsert(update);
  targets.call(*container, "c1")->apply(update);
  EXPECT_EQ(container->readState(callsProvider).value()[0].status, "in-progress");
  EXPECT_EQ(container->readState(callProvider("c1")).value().status, "in-progress");
  // A resync reloads the list.
  const int before = service.count("GET", "/v1/calls");
  targets.calls(*container)->refresh();
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/calls") == before + 1; }));
  EXPECT_THROW(targets.callIdOf(Json::array()), FormatError);
}

}  // namespace
