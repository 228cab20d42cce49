/*
 * Checks how replies and live events become the workspace state of a conversation. The first cases
 * parse records and build snapshots on their own; the rest drive the notifier of c1 against a fake
 * task service. State reaches that notifier by two paths, events applied to it and fetches the
 * service answers, and the cases set one against the other to pin which wins. Request counts
 * matter as much as the final snapshot, since several rules are about not asking again.
 */
#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "core/utils/log.h"
#include "features/events/live_event_feed.h"
#include "features/tasks/task_fixture.h"
#include "features/workspace/data/workspace_api.h"
#include "features/workspace/presentation/providers/workspace_providers.h"

namespace {

using J = FakeTasks::Json;

// Goes through text to turn a value built with the fake service's JSON type into the one the
// readers under test take.
Json json(const J& j) { return Json::parse(j.dump()); }

TEST(WorkspaceTask, ReadsItsRecordAndTexts) {
  // Reading is lenient: the unlisted status "paused" falls back to running, the string "4" counts
  // as the number 4, and absent media ids give an empty list.
  const auto t =
      WorkspaceTask::fromJson(Json::parse(R"({"id":"w","status":"paused","steps":"4"})"));
  EXPECT_EQ(t.status, WorkspaceStatus::running);
  EXPECT_EQ(t.steps, 4);
  EXPECT_TRUE(t.outMediaIds.isEmpty());
  EXPECT_TRUE(t.isLive());
  // An end time outweighs the status, so a record still marked running is not live once it has
  // endedAt.
  EXPECT_FALSE(WorkspaceTask::fromJson(
                   Json::parse(R"({"status":"running","endedAt":"2026-03-05T09:00:00Z"})"))
                   .isLive());

  struct Case {
    const char* task;
    QString headline;
    QString caption;
  };
  // Without narration the headline is a stock text, and waiting for the user shows only in the
  // caption. Narration is trimmed before it becomes the headline, and a task without steps adds no
  // step number.
  const Case cases[] = {
      {R"({"status":"queued"})", "Getting ready…", ""},
      {R"({"status":"running"})", "Working on it…", ""},
      {R"({"status":"waiting_user","steps":4})", "Working on it…", "Waiting for you · Step 4"},
      {R"({"status":"running","steps":2,"narration":"  Drafting the mail "})", "Drafting the mail",
       "Step 2"},
  };
  for (const Case& c : cases) {
    const auto s = WorkspaceSnapshot::of(WorkspaceTask::fromJson(Json::parse(c.task)));
    EXPECT_EQ(s.headline(), c.headline) << c.task;
    EXPECT_EQ(s.caption(), c.caption) << c.task;
  }
}

TEST(WorkspaceSnapshot, BlankNarrationsKeepTheHeadline) {
  auto s = WorkspaceSnapshot::of(
      WorkspaceTask::fromJson(Json::parse(R"({"id":"w","narration":"Reading"})")));
  // The blank step leaves the headline alone but is still kept as step 3, which the counts below
  // rely on.
  s = s.withStep(WorkspaceStep::fromJson(Json::parse(R"({"step":3,"narration":" "})")));
  EXPECT_EQ(s.headline(), "Reading");
  s = s.withTask(WorkspaceTask::fromJson(Json::parse(R"({"id":"w","narration":""})")));
  EXPECT_EQ(s.headline(), "Reading");
  // Step 1 arrives after step 3. The headline follows the latest arrival, while the step count
  // stays at the highest number, 3, and the two held steps are ordered by number.
  s = s.withStep(WorkspaceStep::fromJson(Json::parse(R"({"step":1,"narration":"Writing"})")));
  EXPECT_EQ(s.headline(), "Writing");
  EXPECT_EQ(s.stepCount(), 3);
  ASSERT_EQ(s.steps.size(), 2);
  EXPECT_EQ(s.steps[0].step, 1);
}

class WorkspaceTest : public TaskFixture {
 protected:
  // Keeps the provider of c1 in use for the whole test, so that each notifier() call finds the
  // same state.
  void SetUp() override { keep = c().keep(workspaceTaskProvider("c1")); }
  void TearDown() override { keep.close(); }
  WorkspaceTaskNotifier& notifier() { return *c().read(workspaceTaskProvider("c1")); }
  const std::optional<WorkspaceSnapshot>& state() { return notifier().state(); }
  // A running task of c1; the cases vary its start time to decide which of two tasks is newer.
  J task(const char* id, const char* started, const char* narration = "") {
    return {{"id", id},
            {"conversationId", "c1"},
            {"status", "running"},
            {"startedAt", started},
            {"narration", narration}};
  }
  Subscription keep;
};

TEST_F(WorkspaceTest, LiveEventsMakeTheStateOfTheirConversation) {
  LiveEventFeed events(c(), &registerWorkspaceEvents);
  J other = task("w3", "2026-03-05T09:00:00Z", "Reading");
  other["conversationId"] = "c3";
  events.deliver("workspace.updated", json({{"task", other}}), std::nullopt);
  // A step names only its task, so the conversation comes beside the payload; an update carries it
  // inside the task.
  events.deliver("workspace.step", json({{"taskId", "w3"}, {"step", {{"step", 2}}}}), "c3");
  const auto held = c().readState(workspaceTaskProvider("c3"));
  ASSERT_TRUE(held);
  EXPECT_EQ(held->task.id, "w3");
  EXPECT_EQ(held->stepCount(), 2);
  EXPECT_FALSE(state());  // c1's state heard nothing
}

TEST_F(WorkspaceTest, OnlyMovesForward) {
  notifier().applyUpdated(
      WorkspaceUpdated::fromData(json({{"task", {{"id", "x"}, {"conversationId", "c2"}}}})));
  EXPECT_FALSE(state());  // another conversation's task
  notifier().applyUpdated(
      WorkspaceUpdated::fromData(json({{"task", task("w2", "2026-03-05T09:05:00Z", "Writing")}})));
  notifier().applyUpdated(
      WorkspaceUpdated::fromData(json({{"task", task("w1", "2026-03-05T09:00:00Z")}})));
  EXPECT_EQ(state()->task.id, "w2");  // an older task never replaces the held one

  // The older update still counted, so a load that began before it is dropped.
  tasks.addWorkspaceTask(task("w1", "2026-03-05T09:00:00Z"));
  // w3 started at 09:09, after the held w2 at 09:05, so it would take over if this reply were
  // applied. Still seeing w2 at the end shows that the load was dropped.
  FakeService::Response held =
      FakeService::Response::json(200, J{{"tasks", {task("w3", "2026-03-05T09:09:00Z")}}}.dump());
  held.hold = true;
  service.enqueue("GET", "/v1/workspace/tasks", held);
  notifier().load();
  // The request must be out before the next update is applied, or that update would not fall
  // within the load.
  ASSERT_TRUE(settle([&] { return service.count("GET", "/v1/workspace/tasks") == 1; }));
  notifier().load();  // single flight: dropped
  notifier().applyUpdated(
      WorkspaceUpdated::fromData(json({{"task", task("w0", "2026-03-05T08:00:00Z")}})));
  service.releaseHeld();
  drain();
  EXPECT_EQ(state()->task.id, "w2");
  EXPECT_EQ(service.count("GET", "/v1/workspace/tasks"), 1);
}

TEST_F(WorkspaceTest, StepsOfAnUnknownTaskFetchItOnceAndHeldStepsStay) {
  tasks.addWorkspaceTask(task("w1", "2026-03-05T09:00:00Z"));
  tasks.addWorkspaceStep("w1", {{"step", 3}, {"narration", "Fetched three"}});
  tasks.addWorkspaceStep("w1", {{"step", 4}, {"narration", "Fetched four"}});
  notifier().applyStep(
      WorkspaceStepped::fromData(json({{"taskId", "w1"}, {"step", {{"step", 3}}}})));
  // This arrives while the fetch begun by the first step is unanswered, and must join it instead
  // of sending another.
  notifier().applyStep(
      WorkspaceStepped::fromData(json({{"taskId", "w1"}, {"step", {{"step", 4}}}})));
  ASSERT_TRUE(settle([&] { return state().has_value(); }));
  drain();
  EXPECT_EQ(service.count("GET", "/v1/workspace/tasks/w1"), 1);
  EXPECT_EQ(state()->headline(), "Fetched four");

  notifier().applyStep(WorkspaceStepped::fromData(
      json({{"taskId", "w1"}, {"step", {{"step", 3}, {"narration", "Live three"}}}})));
  // The service still has "Fetched three" for step 3, so the refresh brings a competing text for a
  // number already held.
  await(notifier().refresh("w1"));
  EXPECT_EQ(state()->steps[0].narration, "Live three");  // the held step wins its number
  // An empty task id and a missing step are both ignored, leaving steps 3 and 4.
  notifier().applyStep(WorkspaceStepped::fromData(json({{"taskId", ""}, {"step", {{"step", 9}}}})));
  notifier().applyStep(WorkspaceStepped::fromData(json({{"taskId", "w1"}})));
  EXPECT_EQ(state()->steps.size(), 2);
}

TEST_F(WorkspaceTest, AGoneConversationLoadsNoMoreButEventsStillShow) {
  // A 404 is remembered: the second load returns without a request.
  service.enqueue("GET", "/v1/workspace/tasks", FakeService::Response::json(404, "{}"));
  await(notifier().loadNewest());
  await(notifier().loadNewest());
  EXPECT_EQ(service.count("GET", "/v1/workspace/tasks"), 1);
  notifier().applyUpdated(
      WorkspaceUpdated::fromData(json({{"task", task("w1", "2026-03-05T09:00:00Z")}})));
  EXPECT_EQ(state()->task.id, "w1");
}

TEST_F(WorkspaceTest, LoadFailuresAreLoggedAndChangeNothing) {
  LogCapture log;
  // A bare array is not the expected object with a task list, so the load fails despite its 200.
  // Unlike a 404 this does not stop later loads, as the next one shows.
  service.enqueue("GET", "/v1/workspace/tasks", FakeService::Response::json(200, "[]"));
  await(notifier().loadNewest());
  EXPECT_FALSE(state());
  tasks.addWorkspaceTask(task("w1", "2026-03-05T09:00:00Z", "Reading"));
  await(notifier().loadNewest());
  EXPECT_EQ(state()->headline(), "Reading");
  EXPECT_EQ(service.requestsTo("GET", "/v1/workspace/tasks").back().queryValue("conversationId"),
            "c1");
  await(notifier().refresh("nope"));
  EXPECT_TRUE(log.contains("workspace: fetch nope failed: "));
}

TEST_F(WorkspaceTest, CancelStopsOnlyALiveTask) {
  tasks.addWorkspaceTask({{"id", "w1"},
                          {"conversationId", "c1"},
                          {"status", "done"},
                          {"endedAt", "2026-03-05T09:00:00Z"}});
  // The added record is passed on as the update, so the service and the notifier know the same
  // live w2 and the cancel request finds it.
  notifier().applyUpdated(WorkspaceUpdated::fromData(
      json({{"task", tasks.addWorkspaceTask(task("w2", "2026-03-05T09:01:00Z"))}})));
  await(notifier().cancel());
  EXPECT_EQ(state()->task.status, WorkspaceStatus::cancelled);
  EXPECT_EQ(service.count("POST", "/v1/workspace/tasks/w2/cancel"), 1);
  await(notifier().cancel());  // it has ended now
  EXPECT_EQ(service.count("POST", "/v1/workspace/tasks/w2/cancel"), 1);
}

}  // namespace
