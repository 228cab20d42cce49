/*
 * Checks that a thread with a working run lays the live task card over its own list row, and that
 * the card's buttons open the browser and stop the run. open() fills the fake service first, then
 * shows the screen, and at last sets a browser frame by hand, because the card's place is checked
 * with a frame present. The test follows the card from its row to the request that the stop sends.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "../conversations/screens/thread_screen_fixture.h"
#include "fake_task_routes.h"
#include "features/browser/presentation/providers/browser_frame_provider.h"
#include "features/browser/presentation/widgets/live_task_card.h"
#include "features/conversations/presentation/screens/thread_screen.h"
#include "features/conversations/thread/thread_view.h"

namespace {

// The live task card in a thread: laid over the list's live-task row right after the request.
class ThreadLiveCardTest : public ScreenOverServiceFixture {
 protected:
  FakeTasks tasks;
  ThreadPane* pane = nullptr;

  ThreadLiveCardTest() { installTaskRoutes(service, tasks); }

  void open() {
    addConversation("c1", "working");
    store.addMessage({{"id", "u1"},
                      {"conversationId", "c1"},
                      {"role", "user"},
                      {"text", "Book a table for four at Toit tonight"},
                      {"createdAt", FakeConversations::isoNow(std::chrono::seconds(-30))}});
    startWindow();
    navigator->where = "/c/c1";
    pane = show(new ThreadScreen(*container, QStringLiteral("c1")))->pane();
    settle("c1");
    BrowserFrame frame;
    frame.frameId = "f1";
    frame.url = "https://www.opentable.com/booking";
    frame.at = QDateTime::currentDateTimeUtc();  // the fake service writes real times
    container->read(browserFrameProvider(QStringLiteral("c1")))->set(frame);
    settleUi();
    // The frame came after the first layout, so the list is laid out again now and the row's
    // rectangle is current when the test reads it.
    pane->list()->layoutNow();
    settleUi();
  }
};

TEST_F(ThreadLiveCardTest, TheCardSitsAfterTheRequestOpensTheBrowserAndStopsTheRun) {
  open();
  QStringList keys;
  for (const ThreadRow& row : pane->model()->rows()) keys << row.key;
  ASSERT_EQ(keys.indexOf(kLiveTaskKey), keys.indexOf("u1") + 1);
  LiveTaskCard* card = pane->liveTaskCard();
  ASSERT_TRUE(runUntil([&] { return card->isVisible(); }));
  EXPECT_EQ(card->titleText(), "Book a table for four at Toit tonight");
  const auto rect = pane->list()->rowRect(kLiveTaskKey);
  ASSERT_TRUE(rect);
  // The row's edges may lie between pixels. toAlignedRect gives the smallest whole-pixel rectangle
  // around them, and the card has to match it exactly.
  EXPECT_EQ(card->geometry(), rect->toAlignedRect());
  EXPECT_EQ(card->height(), card->heightForWidth(card->width()));

  QTest::mouseClick(card->findChild<QWidget*>("live-task-open"), Qt::LeftButton);
  EXPECT_EQ(navigator->pushed, QStringList{"/c/c1/browser"});

  QTest::mouseClick(card->findChild<QWidget*>("live-task-stop"), Qt::LeftButton);
  settleUi();
  EXPECT_EQ(card->lineText(), "Stopping the browser…");
  drain();
  // Counted after drain(), so that a second request from the same click would show up too.
  EXPECT_EQ(service.count("POST", "/v1/conversations/c1/stop"), 1);
}

}  // namespace
