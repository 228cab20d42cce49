// What a gap in the live stream reloads of conversations, as the application wires it: the list
// and the open conversation's thread, browser task and workspace, each only where it exists.
#include <gtest/gtest.h>

#include "conversations_fixture.h"
#include "fake_task_routes.h"
#include "features/tasks/presentation/providers/browser_task_provider.h"

namespace {

// Holds request counts, used both as running totals and as the difference between two of them. The
// defaulted comparison checks all four at once, so an unexpected reload fails a case just as a
// missing one does.
struct Reloads {
  int list = 0;
  int thread = 0;
  int task = 0;
  int workspace = 0;
  bool operator==(const Reloads&) const = default;
};

void PrintTo(const Reloads& r, std::ostream* os) {
  *os << "{list " << r.list << ", thread " << r.thread << ", task " << r.task << ", workspace "
      << r.workspace << "}";
}

// One signal and what it must reload. With no value in open the open id is never set, while an
// empty string sets it to an empty id; both must leave the thread, task and workspace alone.
struct ResyncCase {
  const char* name;
  bool resumed;
  bool resync;
  std::optional<QString> open;
  bool taskHeld;
  Reloads reloads;
};

void PrintTo(const ResyncCase& c, std::ostream* os) { *os << c.name; }

class ConversationResync : public ThreadFixture, public ::testing::WithParamInterface<ResyncCase> {
 protected:
  FakeTasks tasks;

  Reloads counts() const {
    return {service.count("GET", "/v1/conversations"), service.count("GET", "/v1/conversations/c1"),
            service.count("GET", "/v1/tasks"), service.count("GET", "/v1/workspace/tasks")};
  }
};

TEST_P(ConversationResync, ReloadsTheListAndTheOpenConversation) {
  using namespace std::chrono_literals;
  const ResyncCase& c = GetParam();
  installTaskRoutes(service, tasks);
  addConversation("c1", "working");
  tasks.addTask({{"id", "t1"}, {"conversationId", "c1"}});
  start();
  kept.push_back(container->keep(conversationsProvider));
  // The thread of c1 is loaded in every case, even those that leave no conversation open. Zero
  // thread reloads there show that the open id decides, not which threads happen to be alive.
  open("c1");
  settle("c1");
  kept.push_back(container->keep(browserTaskProvider("c1")));
  // The task provider is kept alive either way; taskHeld decides only whether it has a value.
  // Without one, the resync must skip the task but still reload the workspace, hence {1, 1, 0, 1}.
  if (c.taskHeld) {
    container->read(browserTaskProvider("c1"))->refreshSoon(true);
    clock->advance(0ms);
    ASSERT_TRUE(
        runUntil([&] { return container->readState(browserTaskProvider("c1")).has_value(); }));
  }
  if (c.open) container->read(openConversationIdProvider)->set(*c.open);
  // Loads from the setup must finish before the first count, or they would show up in the
  // difference and pass for reloads.
  drain();
  const Reloads before = counts();

  liveEvents->dispatcher().resync(c.resumed, c.resync);
  clock->advance(BrowserTaskNotifier::kQuickSpacing);  // the task keeps its spacing
  drain();
  const Reloads after = counts();
  EXPECT_EQ((Reloads{after.list - before.list, after.thread - before.thread,
                     after.task - before.task, after.workspace - before.workspace}),
            c.reloads);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConversationResync,
    ::testing::Values(ResyncCase{"FirstConnectionReloadsNothing", false, false, "c1", true, {}},
                      ResyncCase{"LaterConnection", true, false, "c1", true, {1, 1, 1, 1}},
                      ResyncCase{"ServiceAsksForResync", false, true, "c1", true, {1, 1, 1, 1}},
                      ResyncCase{"TaskStateWithoutTask", true, false, "c1", false, {1, 1, 0, 1}},
                      ResyncCase{"NothingOpen", true, false, std::nullopt, true, {1, 0, 0, 0}},
                      ResyncCase{
                          "EmptyOpenIdLoadsNoWorkspace", true, false, "", true, {1, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<ResyncCase>& info) { return info.param.name; });

}  // namespace
