/*
 * Checks when a silent, working thread is nudged: its conversation and tasks are reloaded, the
 * stream is asked to reconnect, and a stall is shown. Time comes from a fake clock that the tests
 * move by hand, while requests are answered by a fake service, so each test alternates between
 * advancing the clock and running until the answers are in. Nudges are seen from outside, as
 * request counts, reconnect counts and the stall state. Every test calls begin first, since the
 * times and counts are measured from there.
 */
#include "features/conversations/presentation/providers/thread_watchdog.h"

#include "conversations_fixture.h"
#include "fake_task_routes.h"
#include "features/events/presentation/event_pulse.h"
#include "features/events/presentation/events_controller.h"
#include "features/tasks/presentation/providers/browser_task_provider.h"

namespace {

// The stream's connection, counting the reconnects it is asked for.
class CountingConnection : public EventsConnection {
 public:
  using EventsConnection::EventsConnection;
  // Only counts; the base class is not called, so no reconnect takes place.
  void reconnectNow() override { ++reconnects; }
  int reconnects = 0;
};

class ThreadWatchdogTest : public ThreadFixture {
 protected:
  std::shared_ptr<CountingConnection> connection =
      std::make_shared<CountingConnection>(api, nullptr, nullptr, nullptr);
  FakeTasks tasks;

  // A working conversation whose browser task state holds its task, as its screen keeps it.
  void begin(const std::string& status) {
    // Routes, conversation and task must exist before start, because the providers fetch them as
    // soon as they are read.
    installTaskRoutes(service, tasks);
    addConversation("c1", status);
    tasks.addTask({{"id", "t1"}, {"conversationId", "c1"}});
    start({bind(eventsConnectionProvider, std::static_pointer_cast<EventsConnection>(connection))});
    kept.push_back(container->keep(eventsConnectionProvider));  // as the application keeps it
    kept.push_back(container->keep(browserTaskProvider("c1")));
    // The refresh is put on the clock, so advancing by zero lets it fire without using up any of
    // the timeline.
    container->read(browserTaskProvider("c1"))->refreshSoon(true);
    clock->advance(std::chrono::milliseconds(0));
    ASSERT_TRUE(runUntil([&] {
      return container->readState(browserTaskProvider("c1")).has_value() &&
             clock->pendingCount() == 0;
    }));
    // The watchdog is started last, once no timer is pending. Its own timer is then the only one
    // left, and its silence counts from time zero of the tests.
    kept.push_back(container->keep(threadStallProvider("c1")));
    ASSERT_TRUE(runUntil([&] { return !thread("c1").loading; }));
  }
  // Task reloads the watchdog asked for (the first fetch is the task state's own).
  int taskReloads() { return service.count("GET", "/v1/tasks") - 1; }
  void setStream(EventsStatus status) { container->read(eventsStatusProvider)->set(status); }
  bool stalled() { return container->readState(threadStallProvider("c1")); }
  // Thread reloads the watchdog asked for (the first load is the thread's own).
  int reloads() { return service.count("GET", "/v1/conversations/c1") - 1; }
  // Takes the time since begin, not a step: going from 19 to 20 moves the clock by one second.
  // Times must not decrease within a test.
  void advanceTo(std::chrono::seconds t) {
    clock->advance(std::chrono::duration_cast<Clock::Duration>(t) - elapsed_);
    elapsed_ = t;
  }
  // Moves on to the next nudge and lets its reloads answer before time moves again.
  void nudgeAt(std::chrono::seconds t) {
    advanceTo(t);
    // A single pending timer means the requests' deadlines are gone. Moving on sooner could run
    // past a deadline while its answer is still on the way.
    ASSERT_TRUE(runUntil([&] { return clock->pendingCount() == 1; }));
  }

 private:
  std::chrono::seconds elapsed_{0};
};

struct Moment {
  // The counts are totals since begin, not what happened at this moment.
  std::chrono::seconds at;
  int reconnects;
  int reloads;
  bool stalled;
};

struct TimelineCase {
  const char* name;
  EventsStatus stream;
  std::vector<Moment> moments;
};

class StallTimeline : public ThreadWatchdogTest,
                      public ::testing::WithParamInterface<TimelineCase> {};

TEST_P(StallTimeline, NudgesAtItsTimes) {
  begin("working");
  setStream(GetParam().stream);
  for (const Moment& m : GetParam().moments) {
    advanceTo(m.at);
    SCOPED_TRACE(m.at.count());
    // The reloads have answered: only the watchdog's timer is left, no request deadline.
    ASSERT_TRUE(runUntil([&] {
      // Conversation and tasks share one expected number, as each nudge reloads both.
      return reloads() == m.reloads && taskReloads() == m.reloads && clock->pendingCount() == 1;
    })) << reloads()
        << " " << taskReloads();
    EXPECT_EQ(connection->reconnects, m.reconnects);
    EXPECT_EQ(taskReloads(), m.reloads);
    EXPECT_EQ(stalled(), m.stalled);
  }
}

// With the stream down, nothing happens at 19 seconds; at 20 comes the first nudge, with the only
// reconnect. The second waits until 120 and shows the stall, and from there nudges follow every 20
// seconds. With the stream up the reloads come at the same times, but there is no reconnect and no
// stall.
INSTANTIATE_TEST_SUITE_P(
    Cases, StallTimeline,
    ::testing::Values(TimelineCase{"StreamDown",
                                   EventsStatus::reconnecting,
                                   {{std::chrono::seconds(19), 0, 0, false},
                                    {std::chrono::seconds(20), 1, 1, false},
                                    {std::chrono::seconds(119), 1, 1, false},
                                    {std::chrono::seconds(120), 1, 2, true},
                                    {std::chrono::seconds(139), 1, 2, true},
                                    {std::chrono::seconds(140), 1, 3, true},
                                    {std::chrono::seconds(160), 1, 4, true}}},
                      TimelineCase{"StreamUp",
                                   EventsStatus::connected,
                                   {{std::chrono::seconds(20), 0, 1, false},
                                    {std::chrono::seconds(120), 0, 2, false},
                                    {std::chrono::seconds(140), 0, 3, false},
                                    {std::chrono::seconds(160), 0, 4, false}}}),
    [](const ::testing::TestParamInfo<TimelineCase>& info) { return info.param.name; });

TEST_F(ThreadWatchdogTest, AThreadThatDoesNotWorkNeverNudges) {
  using namespace std::chrono_literals;
  begin("idle");
  setStream(EventsStatus::reconnecting);
  advanceTo(600s);
  // The condition is never true, so this uses up its whole limit and gives an unwanted request the
  // chance to be seen.
  runUntil([] { return false; }, 50);
  EXPECT_EQ(reloads(), 0);
  EXPECT_EQ(connection->reconnects, 0);
  EXPECT_FALSE(stalled());
}

TEST_F(ThreadWatchdogTest, EventsEveryFifteenSecondsKeepItQuiet) {
  begin("working");
  setStream(EventsStatus::reconnecting);
  auto pulse = container->read(eventPulseProvider);
  // Each beat comes 15 seconds after the last, inside the 20 that bring a nudge. Eight of them
  // reach 120 seconds, past both the first nudge and the stall.
  for (int i = 1; i <= 8; ++i) {
    advanceTo(std::chrono::seconds(15 * i));
    pulse->beat("c1");
  }
  runUntil([] { return false; }, 50);
  EXPECT_EQ(reloads(), 0);
  EXPECT_EQ(connection->reconnects, 0);
}

TEST_F(ThreadWatchdogTest, AStallClearsOnAConnectedStreamAndEndsWithTheWork) {
  using namespace std::chrono_literals;
  begin("working");
  setStream(EventsStatus::reconnecting);
  nudgeAt(20s);
  nudgeAt(120s);
  ASSERT_TRUE(stalled());
  setStream(EventsStatus::connected);  // before any event of the conversation
  // Checked without moving the clock or running anything: the status change alone must clear the
  // stall.
  EXPECT_FALSE(stalled());

  setStream(EventsStatus::reconnecting);
  // The short connection did not restart the timeline: the next nudge still comes 20 seconds after
  // the last, and the stall is back at once.
  nudgeAt(140s);
  ASSERT_TRUE(stalled());
  // One reload each at 20, 120 and 140 seconds.
  EXPECT_EQ(reloads(), 3);
  liveEvents->deliver("conversation.updated", {{"id", "c1"}, {"status", "idle"}}, "c1");
  EXPECT_FALSE(stalled());
  // The end of the work also cancels the watchdog's timer, so no later nudge can come.
  EXPECT_EQ(clock->pendingCount(), 0);
}

}  // namespace
