// The assistant's steps in the thread list: runs of activity lines folded into step timelines,
// which block is live, where the live task card's place falls, and the timeline widgets the list
// keeps over the rows in view.
#include <QTest>

#include "features/browser/presentation/widgets/task_timeline.h"
#include "features/conversations/presentation/providers/thread_provider.h"
#include "thread_list_fixture.h"

namespace {

// The creation time is left at its default, so the rows' order in these cases rests on the order
// of the messages given.
Message line(const QString& id, MessageRole role, const QString& text) {
  Message m;
  m.id = id;
  m.conversationId = "c1";
  m.role = role;
  m.text = text;
  return m;
}

// The keys are the complete expected list in order, so an extra, missing or misplaced row fails
// the case. The live and waiting lists are picked from those same rows.
struct StepsCase {
  const char* name;
  QList<Message> messages;
  const char* status;
  ThreadLayout layout;
  bool hasRun;
  QStringList keys;
  QStringList live;     // the keys of live step rows
  QStringList waiting;  // the keys of step rows that wait for the user
};

class ThreadStepRows : public ::testing::TestWithParam<StepsCase> {};

// Builds the rows straight from a state, with no model or view, and collects the keys by flag. A
// row may be in both lists: in a waiting conversation the live step row is also the waiting one.
TEST_P(ThreadStepRows, FoldActivityIntoStepsAndPlaceTheLiveCard) {
  const StepsCase& c = GetParam();
  ThreadState state;
  state.id = "c1";
  state.conversation = Conversation::fromJson(Json{{"id", "c1"}, {"status", c.status}});
  state.messages = MessageList(std::vector<Message>(c.messages.begin(), c.messages.end()));
  // No snapshot is given, so the run flag alone decides whether the card gets a place.
  const QList<ThreadRow> rows = threadRows(state, c.layout, std::nullopt, c.hasRun);
  QStringList keys, live, waiting;
  for (const ThreadRow& row : rows) {
    keys << row.key;
    if (row.live) live << row.key;
    if (row.waiting) waiting << row.key;
    // A step row exists because of at least one activity line, so it must never come out empty.
    if (row.kind == ThreadRow::Kind::steps) {
      EXPECT_FALSE(row.entries.isEmpty()) << row.key.toStdString();
    }
  }
  EXPECT_EQ(keys, c.keys);
  EXPECT_EQ(live, c.live);
  EXPECT_EQ(waiting, c.waiting);
}

const Message u1 = line("u1", MessageRole::user, "Find me a cab");
const Message u2 = line("u2", MessageRole::user, "And a table after");
// A step row takes the key of the first line in its run. a1 followed by a2 gives the single key
// "a1", while a3 after the reply r1 starts a second row under "a3".
const Message a1 = line("a1", MessageRole::activity, "Searching: cabs to the airport");
const Message a2 = line("a2", MessageRole::activity, "Reading: the fares");
const Message a3 = line("a3", MessageRole::activity, "Comparing: three options");
const Message r1 = line("r1", MessageRole::assistant, "Here is what I found.");

// In the second case five messages make six rows: a1 and a2 fold into one, leaving four, and the
// card's place and the closing "thinking" row are added. The card comes right after u1, the last
// request, and of the two runs after it just the later one, a3, is live. With u2 as the last
// request, a1 lies before it and nothing is live.
INSTANTIATE_TEST_SUITE_P(
    Rows, ThreadStepRows,
    ::testing::Values(StepsCase{"IdleBlocksAreNeverLive",
                                {u1, a1, a2, r1, a3},
                                "idle",
                                ThreadLayout::chat,
                                false,
                                {"u1", "a1", "r1", "a3"},
                                {},
                                {}},
                      StepsCase{"TheLastBlockAfterTheRequestIsLiveAndTheCardFollowsTheRequest",
                                {u1, a1, a2, r1, a3},
                                "working",
                                ThreadLayout::chat,
                                true,
                                {"u1", "live-task", "a1", "r1", "a3", "thinking"},
                                {"a3"},
                                {}},
                      StepsCase{"AWaitingConversationsLiveBlockWaits",
                                {u1, a1},
                                "waiting",
                                ThreadLayout::chat,
                                true,
                                {"u1", "live-task", "a1", "thinking"},
                                {"a1"},
                                {"a1"}},
                      StepsCase{"ABlockBeforeTheRequestIsNotLive",
                                {u1, a1, u2},
                                "working",
                                ThreadLayout::chat,
                                true,
                                {"u1", "a1", "u2", "live-task", "thinking"},
                                {},
                                {}},
                      StepsCase{"WithoutARequestTheCardGoesLastAndTheLastBlockIsLive",
                                {a1, r1},
                                "working",
                                ThreadLayout::chat,
                                true,
                                {"a1", "r1", "live-task", "thinking"},
                                {"a1"},
                                {}},
                      StepsCase{"WithoutARunThereIsNoCardsPlace",
                                {u1, a1},
                                "working",
                                ThreadLayout::chat,
                                false,
                                {"u1", "a1", "thinking"},
                                {"a1"},
                                {}},
                      StepsCase{"TheGroupLayoutShowsNoStepsAndNoCard",
                                {u1, a1, r1},
                                "working",
                                ThreadLayout::group,
                                true,
                                {"u1", "r1"},
                                {},
                                {}}),
    [](const auto& info) { return std::string(info.param.name); });

class ThreadStepsView : public ThreadListFixture {
 protected:
  // Builds a step row directly, without activity messages, so the test sets how many entries the
  // timeline has to show.
  static ThreadRow steps(const QString& key, int n) {
    ThreadRow row{.kind = ThreadRow::Kind::steps, .key = key};
    for (int i = 0; i < n; ++i)
      row.entries.push_back(
          {.narration = {.text = QString("Step %1 on the site").arg(i), .host = "uber.example"}});
    return row;
  }
};

// The list opens at its newest end, travels to the oldest, opens the timeline there, leaves and
// comes back. The open state must survive although the widget goes away in between.
TEST_F(ThreadStepsView, ATimelineWidgetStandsOnlyOverItsRowInViewAndKeepsItsOpenState) {
  // The step row is the oldest, and thirty messages of three lines each lie between it and the
  // newest end, enough to keep it out of view at the start.
  QList<ThreadRow> rows{steps("s1", 4)};
  for (int i = 0; i < 30; ++i) {
    const Message m = message(QString("m%1").arg(i), MessageRole::assistant, lines(3), i);
    rows.push_back({.kind = ThreadRow::Kind::message, .key = m.id, .message = m});
  }
  rows.push_back({.kind = ThreadRow::Kind::liveTask, .key = kLiveTaskKey});
  model.setRows(rows);
  settle();
  // At the newest end the oldest row is far out of view: no widget stands for it.
  EXPECT_EQ(view->stepsWidget("s1"), nullptr);
  EXPECT_EQ(view->rowRect(kLiveTaskKey)->height(), 0);  // its place, drawn as nothing

  // Extents are measured from the newest end: the greatest one shows the oldest rows, and zero
  // returns to the newest.
  view->jumpTo(view->maxExtent());
  settle();
  settle();  // laid out in the paint, placed after it
  TaskTimeline* timeline = view->stepsWidget("s1");
  ASSERT_NE(timeline, nullptr);
  ASSERT_TRUE(timeline->isVisible());
  // Copied by value, so the closed height is still at hand after the row has grown.
  const QRectF closed = *view->rowRect("s1");
  EXPECT_EQ(QRectF(timeline->geometry()), closed);
  auto* toggle = timeline->findChild<QWidget*>("timeline-toggle");
  ASSERT_NE(toggle, nullptr);  // "4 steps on Uber · Show"
  QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
  // Opening changes the row's height, so the list has to lay out again and then place the widget
  // again before the two rectangles can agree.
  settle();
  settle();
  settle();
  EXPECT_TRUE(timeline->expanded());
  const QRectF open = *view->rowRect("s1");
  EXPECT_GT(open.height(), closed.height() + 40);  // every row shows: the list makes room
  // The widget must have grown with its row; otherwise it would be cut off or cover the messages
  // below.
  EXPECT_EQ(QRectF(view->stepsWidget("s1")->geometry()), open);

  view->jumpTo(0);
  settle();
  settle();
  // The widget is gone once its row leaves the view, so the earlier pointer must not be used from
  // here on. The checks below ask the view for the widget again.
  EXPECT_EQ(view->stepsWidget("s1"), nullptr);
  view->jumpTo(view->maxExtent());
  settle();
  settle();  // laid out in the paint, placed after it
  ASSERT_NE(view->stepsWidget("s1"), nullptr);
  // The row kept its key, and by it the new widget starts open without another click.
  EXPECT_TRUE(view->stepsWidget("s1")->expanded());
}

}  // namespace
