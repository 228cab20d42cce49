/*
 * Shows the workspace progress row over the fake service and checks when it is visible, what it
 * says and how a stop goes. A task reaches the row in two ways: loaded from the service, or handed
 * to the notifier as an update. The row resizes on the fixture's clock, so tests advance it by
 * kResize before they judge whether the row is there. A test adds its task to the service first,
 * then calls open() and after it loaded(), which waits for the state of c1.
 */
#include "features/workspace/presentation/widgets/workspace_progress_row.h"

#include <gtest/gtest.h>

#include <QTest>

#include "../conversations/screens/thread_screen_fixture.h"
#include "fake_task_routes.h"
#include "features/workspace/presentation/providers/workspace_providers.h"
#include "gallery_images.h"
#include "snapshot.h"

namespace {

// The row over the fake service's workspace routes.
class WorkspaceRowTest : public ScreenOverServiceFixture {
 protected:
  FakeTasks tasks;
  WorkspaceProgressRow* row = nullptr;

  WorkspaceRowTest() { installTaskRoutes(service, tasks); }

  void open(const QString& conversation = QStringLiteral("c1")) {
    startWindow();
    row = show(new WorkspaceProgressRow(*container, conversation));
  }
  // Every test starts with a task on the service: loaded once the row's conversation has it.
  void loaded() {
    runUntil([&] { return container->readState(workspaceTaskProvider("c1")).has_value(); });
    drain();
    settleUi();
    // Takes the row's resize to its end, so that a height read afterwards is the final one.
    clock->advance(WorkspaceProgressRow::kResize);
    settleUi();
  }
  WorkspaceTaskNotifier& notifier(const char* id = "c1") {
    return *container->read(workspaceTaskProvider(QString::fromLatin1(id)));
  }
  // Steps and narration are the same for each task made here, which is where "Step 4" and "Reading
  // your inbox" in the checks come from. An end time is present only when asked for.
  static Json task(const std::string& status, bool ended = false) {
    Json t{{"id", "w1"},
           {"conversationId", "c1"},
           {"status", status},
           {"steps", 4},
           {"narration", "Reading your inbox"},
           {"startedAt", FakeTasks::isoNow()}};
    if (ended) t["endedAt"] = FakeTasks::isoNow();
    return t;
  }
};

TEST_F(WorkspaceRowTest, ShowsOnlyWhileTheTaskIsLive) {
  tasks.addWorkspaceTask(task("done", true));
  open();
  loaded();
  EXPECT_FALSE(row->isVisible());  // a finished task: no row and no gap
  EXPECT_EQ(row->height(), 0);

  // The update brings a task with a new id and neither steps nor narration, so the headline falls
  // back to "Getting ready…" and the caption stays empty.
  notifier().applyUpdated(WorkspaceUpdated::fromData(Json{{"task",
                                                           {{"id", "w2"},
                                                            {"conversationId", "c1"},
                                                            {"status", "queued"},
                                                            {"startedAt", FakeTasks::isoNow()}}}}));
  settleUi();
  clock->advance(WorkspaceProgressRow::kResize);
  EXPECT_TRUE(row->isVisible());
  EXPECT_GT(row->height(), 0);
  EXPECT_EQ(row->headlineText(), "Getting ready…");
  EXPECT_TRUE(row->captionText().isEmpty());
}

TEST_F(WorkspaceRowTest, StoppingStaysUntilTheTaskEndsAndAnotherConversationLoadsItsOwn) {
  tasks.addWorkspaceTask(task("waiting_user"));
  open();
  loaded();
  EXPECT_EQ(row->headlineText(), "Reading your inbox");
  EXPECT_EQ(row->captionText(), "Waiting for you · Step 4");
  // The service answers the stop with the task still running.
  service.enqueue("POST", "/v1/workspace/tasks/w1/cancel",
                  FakeService::Response::json(200, Json{{"task", task("running")}}.dump()));
  QTest::mouseClick(window->findChild<QWidget*>("workspace-stop"), Qt::LeftButton);
  // The label changes with the click itself; the wait for the request comes after this check.
  EXPECT_EQ(row->stopLabel(), "Stopping…");
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/workspace/tasks/w1/cancel") > 0; }));
  drain();
  settleUi();
  // The answer has arrived by now and says "running", yet the row must not offer the stop again.
  // Only the update below, with the task ended, takes the row away.
  EXPECT_EQ(row->stopLabel(), "Stopping…");
  EXPECT_FALSE(row->stopEnabled());  // no second stop
  EXPECT_EQ(service.count("POST", "/v1/workspace/tasks/w1/cancel"), 1);

  notifier().applyUpdated(WorkspaceUpdated::fromData(Json{{"task", task("cancelled", true)}}));
  settleUi();
  clock->advance(WorkspaceProgressRow::kResize);
  EXPECT_FALSE(row->isVisible());

  // Forgets the requests made for c1, so the count below covers only what the change of
  // conversation causes.
  service.clearRequests();
  row->setConversationId(QStringLiteral("c2"));
  // Under load the request can take longer than drain's quiet spell to arrive.
  ASSERT_TRUE(runUntil([&] { return !service.requestsTo("GET", "/v1/workspace/tasks").empty(); }));
  drain();
  // The second drain() gives a repeated request time to arrive, so one here means that the list
  // was loaded exactly once.
  EXPECT_EQ(service.requestsTo("GET", "/v1/workspace/tasks").size(), 1u);
  EXPECT_EQ(service.requestsTo("GET", "/v1/workspace/tasks").front().queryValue("conversationId"),
            "c2");
}

TEST_F(WorkspaceRowTest, AFailedStopBringsStopBackWithAToastForFourSeconds) {
  tasks.addWorkspaceTask(task("running"));
  open();
  loaded();
  // Queued before the click, so this error is what the stop gets as its answer.
  service.enqueue("POST", "/v1/workspace/tasks/w1/cancel",
                  FakeService::Response::json(500, R"({"error":{"message":"Nope."}})"));
  QTest::mouseClick(window->findChild<QWidget*>("workspace-stop"), Qt::LeftButton);
  ASSERT_TRUE(runUntil([&] { return !toastText().isEmpty(); }));
  EXPECT_EQ(toastText(), kWorkspaceStopFailedText);
  // After the failure the button is back to its first label and can be pressed again.
  EXPECT_EQ(row->stopLabel(), "Stop");
  EXPECT_TRUE(row->stopEnabled());
  clock->advance(std::chrono::milliseconds(4000));
  // The toast is still there at 4000 ms. One more second carries the clock past its end, and only
  // then must the text be gone.
  EXPECT_EQ(toastText(), kWorkspaceStopFailedText);
  clock->advance(std::chrono::milliseconds(1000));
  settleUi();
  EXPECT_TRUE(toastText().isEmpty());
}

TEST_F(WorkspaceRowTest, Gallery) {
  tasks.addWorkspaceTask(task("waiting_user"));
  open();
  loaded();
  const QByteArray out = qgetenv("BRIVO_GALLERY_PNG");
  QImage shots[2];
  for (int i = 0; i < 2; ++i) {
    const AppTheme theme = i == 0 ? AppTheme::light() : AppTheme::dark();
    // The same window is used for both themes, so the second picture also shows that a row already
    // on screen takes on a new theme. Only the row is grabbed, not the window around it.
    theme.applyTo(window.get());
    window->setAutoFillBackground(true);
    settleUi();
    settleLayouts();
    shots[i] = row->grab().toImage();
    EXPECT_GT(inkShare(shots[i], theme.palette->background, 1), 0.05);
  }
  if (!out.isEmpty())
    sideBySide(shots[0], shots[1]).save(QString::fromLocal8Bit(out) + "-workspace-row.png");
  expectThemedSnapshots(shots, QStringLiteral("workspace-row"));
}

}  // namespace
