#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "features/events/live_event_feed.h"
#include "features/tasks/presentation/providers/browser_task_provider.h"
#include "task_fixture.h"

namespace {

using J = FakeTasks::Json;

class BrowserTaskStateTest : public TaskFixture {
 protected:
  void SetUp() override { keep = c().keep(browserTaskProvider("c1")); }
  void TearDown() override { keep.close(); }

  BrowserTaskNotifier& task() { return *c().read(browserTaskProvider("c1")); }
  const std::optional<TaskSnapshot>& state() { return task().state(); }
  int fetches() { return service.count("GET", "/v1/tasks"); }
  // Fires the timers due now and lets the fetches they start come back.
  void fireDue() {
    using namespace std::chrono_literals;
    clock->advance(0ms);
    settle([&] { return !clock->pendingCount() && service.requests().size() == seen(); });
    drain();
  }
  size_t seen() { return service.requests().size(); }
  static Json json(const J& j) { return Json::parse(j.dump()); }
  J taskJson(const char* id, const char* created) {
    return {{"id", id}, {"conversationId", "c1"}, {"status", "running"}, {"createdAt", created}};
  }

  Subscription keep;
};

TEST_F(BrowserTaskStateTest, LiveEventsReachOnlyTaskStateThatExists) {
  LiveEventFeed events(c(), &registerBrowserTaskEvents);
  const J t1 = tasks.addTask(taskJson("t1", "2026-03-05T09:00:00.000Z"));
  events.deliver("task.updated", json({{"task", t1}}), "c2");
  EXPECT_FALSE(c().exists(browserTaskProvider("c2")));  // nothing is created for an event
  events.deliver("task.updated", json({{"task", t1}}), "c1");
  events.deliver("task.step", json({{"taskId", "t1"}, {"step", 1}, {"action", "navigate"}}), "c1");
  ASSERT_TRUE(state());
  EXPECT_EQ(state()->task.id, "t1");
  ASSERT_EQ(state()->steps.size(), 1);
  EXPECT_EQ(state()->steps[0].action, "navigate");
}

TEST_F(BrowserTaskStateTest, ANewTaskShowsAtOnceAndItsStepsFollowOneFetchLater) {
  using namespace std::chrono_literals;
  const J t1 = tasks.addTask(taskJson("t1", "2026-03-05T09:00:00.000Z"));
  tasks.addStep("t1", {{"step", 1}, {"narration", "Opening Swiggy"}, {"frameId", "f1"}});
  task().applyUpdated(TaskUpdated::fromData(json({{"task", t1}})));
  ASSERT_TRUE(state());
  EXPECT_TRUE(state()->steps.isEmpty());
  EXPECT_EQ(clock->pendingDelays(), std::vector<Clock::Duration>{0ms});  // no fetch yet: at once
  clock->advance(0ms);
  ASSERT_TRUE(settle([&] { return state() && state()->steps.size() == 1; }));

  // A newer task: shown at once, its steps fetched 1.2 s after the last fetch began.
  clock->advance(200ms);
  const J t2 = tasks.addTask(taskJson("t2", "2026-03-05T09:05:00.000Z"));
  task().applyUpdated(TaskUpdated::fromData(json({{"task", t2}})));
  EXPECT_EQ(state()->task.id, "t2");
  EXPECT_EQ(clock->pendingDelays(), std::vector<Clock::Duration>{1000ms});

  // An older task is ignored, yet counts as an event.
  task().applyUpdated(
      TaskUpdated::fromData(json({{"task", taskJson("t0", "2026-03-05T08:00:00.000Z")}})));
  EXPECT_EQ(state()->task.id, "t2");
}

TEST_F(BrowserTaskStateTest, StepEventsAddAndFillButNeverOverwrite) {
  using namespace std::chrono_literals;
  tasks.addTask(taskJson("t1", "2026-03-05T09:00:00.000Z"));
  tasks.addStep("t1", {{"step", 2}, {"narration", "Typing"}});
  task().refreshSoon(true);
  fireDue();
  ASSERT_TRUE(settle([&] { return state().has_value(); }));

  task().applyStep(
      TaskStepped::fromData(json({{"taskId", "t1"}, {"step", 3}, {"action", "click"}})));
  task().applyStep(
      TaskStepped::fromData(json({{"taskId", "t1"}, {"step", 1}, {"action", "navigate"}})));
  task().applyStep(TaskStepped::fromData(
      json({{"taskId", "t1"}, {"step", 2}, {"narration", "Other"}, {"url", "u"}})));
  ASSERT_EQ(state()->steps.size(), 3);
  EXPECT_EQ(state()->steps[0].step, 1);
  EXPECT_EQ(state()->steps[1].narration, "Typing");  // known fields stand
  EXPECT_EQ(state()->steps[1].url, "u");             // missing ones are filled
  EXPECT_EQ(state()->steps[2].step, 3);

  // A step of another task asks for an immediate refresh and leaves the state.
  const auto before = *state();
  clock->advance(5s);
  task().applyStep(TaskStepped::fromData(json({{"taskId", "other"}, {"step", 9}})));
  EXPECT_EQ(*state(), before);
  EXPECT_EQ(clock->pendingDelays(), std::vector<Clock::Duration>{0ms});

  // A fetch brings the service's own values: they win over what events said.
  tasks.addStep("t1", {{"step", 3}, {"action", "click"}, {"narration", "Clicking “Add”"}});
  fireDue();
  ASSERT_TRUE(settle([&] { return state()->steps.size() == 3 && state()->steps[2].narration; }));
  EXPECT_EQ(state()->steps[2].narration, "Clicking “Add”");
}

TEST_F(BrowserTaskStateTest, AnEventDuringAFetchBeatsAnEmptyAnswer) {
  using namespace std::chrono_literals;
  tasks.addTask(taskJson("t1", "2026-03-05T09:00:00.000Z"));
  task().applyUpdated(TaskUpdated::fromData(json({{"task", tasks.task("t1")}})));
  // The fetch finds no task, but an event arrives while it runs: the state stays.
  FakeService::Response none = FakeService::Response::json(200, R"({"items":[]})");
  none.hold = true;
  service.enqueue("GET", "/v1/tasks", none);
  clock->advance(0ms);
  ASSERT_TRUE(settle([&] { return fetches() == 1; }));
  task().applyUpdated(TaskUpdated::fromData(json({{"taskId", "t1"}})));
  service.releaseHeld();
  drain();
  ASSERT_TRUE(state());

  // Without an event, the same answer empties it.
  service.enqueue("GET", "/v1/tasks", FakeService::Response::json(200, R"({"items":[]})"));
  clock->advance(2s);
  task().refreshSoon(true);
  // The first fetch may still be on its way back (a slow run): the second follows it then.
  ASSERT_TRUE(settle([&] {
    clock->advance(0ms);
    return fetches() == 2;
  }));
  ASSERT_TRUE(settle([&] { return !state(); }));
}

TEST_F(BrowserTaskStateTest, FetchesKeepTheirSpacing) {
  using namespace std::chrono_literals;
  tasks.addTask(taskJson("t1", "2026-03-05T09:00:00.000Z"));
  // Three asks within a second start one fetch.
  task().refreshSoon();
  task().refreshSoon();
  clock->advance(0ms);
  task().refreshSoon();
  clock->advance(900ms);
  // The fetch is over once its requests' time-outs are gone: the third ask's timer stays.
  ASSERT_TRUE(settle([&] { return state().has_value() && clock->pendingCount() == 1; }));
  EXPECT_EQ(fetches(), 1);
  // The third ask waits out the 1.2 s since that fetch began.
  EXPECT_EQ(clock->pendingDelays(), std::vector<Clock::Duration>{300ms});
  clock->advance(300ms);
  ASSERT_TRUE(settle([&] { return fetches() == 2 && !clock->pendingCount(); }));

  // Without events, a plain ask 2 s after a fetch began goes at once; with an event in the
  // last 30 s it waits out 15 s.
  clock->advance(2s);
  task().refreshSoon();
  EXPECT_EQ(clock->pendingDelays(), std::vector<Clock::Duration>{0ms});
  task().applyUpdated(
      TaskUpdated::fromData(json({{"taskId", "t1"}})));  // same task: noted, no refresh asked
  task().refreshSoon(true);  // an immediate ask replaces the pending one
  EXPECT_EQ(clock->pendingDelays(), std::vector<Clock::Duration>{0ms});
  fireDue();
  ASSERT_TRUE(settle([&] { return fetches() == 3 && !clock->pendingCount(); }));
  clock->advance(2s);
  task().refreshSoon();
  EXPECT_EQ(clock->pendingDelays(), std::vector<Clock::Duration>{13s});
}

TEST_F(BrowserTaskStateTest, A404EndsFetchingForGood) {
  using namespace std::chrono_literals;
  tasks.addTask(taskJson("t1", "2026-03-05T09:00:00.000Z"));
  service.enqueue("GET", "/v1/tasks/t1",
                  FakeService::Response::json(404, R"({"error":{"code":"not_found"}})"));
  task().refreshSoon(true);
  fireDue();
  ASSERT_TRUE(settle([&] { return service.count("GET", "/v1/tasks/t1") == 1; }));
  drain();
  clock->advance(5s);
  task().refreshSoon(true);
  EXPECT_EQ(clock->pendingCount(), 0);
  await(task().refresh());
  EXPECT_EQ(fetches(), 1);
  // Events still reach it.
  task().applyUpdated(TaskUpdated::fromData(json({{"task", tasks.task("t1")}})));
  EXPECT_TRUE(state());
}

TEST_F(BrowserTaskStateTest, CancelOnlyWhatCanStillStop) {
  for (const char* status : {"done", "failed", "cancelled", "interrupted", "running"}) {
    const std::string id = std::string("t-") + status;
    tasks.addTask({{"id", id}, {"conversationId", "c1"}, {"status", status}});
    task().applyUpdated(TaskUpdated::fromData(json({{"task", tasks.task(id)}})));
    while (clock->advanceToNext()) {
    }
    drain();
    await(task().cancel());
    const bool sent = service.count("POST", "/v1/tasks/" + id + "/cancel") == 1;
    EXPECT_EQ(sent, std::string(status) == "interrupted" || std::string(status) == "running")
        << status;
    if (sent) {
      EXPECT_EQ(clock->pendingCount(), 1) << "a refresh follows the cancel";
    }
  }
}

TEST(BrowserTaskMerge, FirstListFieldsWinAndNumbersSort) {
  TaskStep a;
  a.step = 2;
  a.narration = QStringLiteral("mine");
  TaskStep b;
  b.step = 2;
  b.narration = QStringLiteral("theirs");
  b.url = QStringLiteral("u");
  TaskStep c;
  c.step = 1;
  const auto merged = BrowserTaskNotifier::merge({a}, {b, c});
  ASSERT_EQ(merged.size(), 2);
  EXPECT_EQ(merged[0].step, 1);
  EXPECT_EQ(merged[1].narration, "mine");
  EXPECT_EQ(merged[1].url, "u");
}

}  // namespace
