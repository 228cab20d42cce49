/*
 * Exercises the memory page from the user's side: typing, pressing keys, clicking buttons and
 * reading the texts on screen, with the fake service counting what was asked of it. Adding goes
 * from the field through the composer to a POST and ends in a new row or an error line under the
 * composer. Forgetting sends a DELETE and reports a failure as a toast. The later tests cover the
 * list's loading, error, refresh and row entrances. Memories stored before the page opens are part
 * of its first load; scripted replies must be queued before the action they answer.
 */
#include "features/settings/presentation/screens/memory_screen.h"

#include <QScrollArea>

#include "core/design/pills.h"
#include "core/widgets/fade_in_slide.h"
#include "core/widgets/refresh_button.h"
#include "core/widgets/screen_header.h"
#include "core/widgets/state_views.h"
#include "settings_fixture.h"

namespace {

class MemoryScreenTest : public SettingsFixture {
 protected:
  // Set only by openScreen. Tests that show a page themselves leave this null and use their own
  // pointer.
  MemoryScreen* screen = nullptr;

  void openScreen() {
    startSignedIn();
    screen = open<MemoryScreen>();
  }
  QPlainTextEdit* field() const { return find<QPlainTextEdit>("memory-field"); }
  QAbstractButton* addButton() const { return find<QAbstractButton>("memory-add"); }
  StyledText* errorLine() const { return find<StyledText>("memory-error"); }
  // Reads the bodies the service received, so it shows what was really sent rather than what the
  // field held.
  QStringList sentTexts() const {
    QStringList out;
    for (const auto& r : service.requestsTo("POST", "/v1/memories"))
      out << QString::fromStdString(Json::parse(r.body).value("text", std::string()));
    return out;
  }
};

TEST_F(MemoryScreenTest, ShowsTheMemoriesAsPlainTextWithTheirDay) {
  settings->addMemory("<b>x</b> & <i>y</i>", "2026-03-05T08:00:00Z");
  settings->addMemory("Prefers aisle seats", "2026-03-01T08:00:00Z");
  openScreen();
  EXPECT_EQ(screen->objectName(), "MemoryScreen");
  EXPECT_EQ(screen->shownState(), "rows");
  ASSERT_EQ(screen->rowIds().size(), 2);
  const QStringList first = textsIn(screen->rowWidget(screen->rowIds()[0]));
  // The memory stored last comes first although its date is older, so the rows are not ordered by
  // date. Its day is shown as a weekday, while the other memory's is shown as a time.
  EXPECT_EQ(first, QStringList({"Prefers aisle seats", "Sun"}));
  // Markup is shown as typed, never rendered.
  EXPECT_EQ(textsIn(screen->rowWidget(screen->rowIds()[1])),
            QStringList({"<b>x</b> & <i>y</i>", "08:00"}));
  EXPECT_EQ(find<QAbstractButton>("forget-m1")->toolTip(), "Forget");
}

TEST_F(MemoryScreenTest, EnterAddsTheTrimmedTextAndShiftEnterBreaksTheLine) {
  openScreen();
  EXPECT_EQ(screen->shownState(), "empty");
  type(field(), "  Likes jazz");
  press(field(), Qt::Key_Return, Qt::ShiftModifier);
  type(field(), "and blues  ");
  // Shift+Enter must only have put a line break into the field, with nothing sent yet.
  EXPECT_EQ(service.count("POST", "/v1/memories"), 0);
  press(field(), Qt::Key_Return);
  ASSERT_TRUE(runUntil([&] { return screen->shownState() == "rows"; }));
  // Trimming takes the blanks at both ends and leaves the inner line break alone.
  EXPECT_EQ(sentTexts(), QStringList({"Likes jazz\nand blues"}));
  EXPECT_EQ(field()->toPlainText(), "");
  EXPECT_FALSE(screen->composer()->busy());
  EXPECT_TRUE(field()->isEnabled());
}

TEST_F(MemoryScreenTest, BlankInputSendsNothingAndShowsNothing) {
  openScreen();
  type(field(), "   ");
  // Adds a line break to the spaces, so the text is not empty but has nothing left after trimming.
  // The button and Enter are both tried because each can start an add.
  press(field(), Qt::Key_Return, Qt::ShiftModifier);
  click(addButton());
  press(field(), Qt::Key_Return);
  settle();
  EXPECT_EQ(service.count("POST", "/v1/memories"), 0);
  EXPECT_FALSE(errorLine()->isVisible());
  EXPECT_FALSE(screen->composer()->busy());
}

TEST_F(MemoryScreenTest, ASecondPressWhileAddingSendsNothingMore) {
  openScreen();
  // Holding the reply keeps the composer busy while the second click and the second Enter are
  // tried.
  service.enqueue("POST", "/v1/memories",
                  held(FakeService::Response::json(
                      200, R"({"id":"m9","text":"Tea","createdAt":"2026-03-05T09:00:00Z"})")));
  type(field(), "Tea");
  click(addButton());
  ASSERT_TRUE(requested("POST", "/v1/memories"));
  EXPECT_TRUE(screen->composer()->busy());
  EXPECT_FALSE(addButton()->isEnabled());
  EXPECT_FALSE(field()->isEnabled());
  click(addButton());
  press(field(), Qt::Key_Return);
  // The condition never holds, so this just runs the event loop for a short while. A wrongly sent
  // second request gets time to reach the service before the count.
  runUntil([] { return false; }, 50);
  EXPECT_EQ(service.count("POST", "/v1/memories"), 1);
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return !screen->composer()->busy(); }));
  // The id comes from the scripted reply, so the new row is built from what the service answered.
  EXPECT_EQ(screen->rowIds(), QStringList({"m9"}));
}

TEST_F(MemoryScreenTest, AFailedAddShowsItsSentenceUntilTheNextKeystroke) {
  openScreen();
  service.enqueue("POST", "/v1/memories", failure(500, "Memory is full."));
  type(field(), "Tea");
  click(addButton());
  ASSERT_TRUE(runUntil([&] { return screen->composer()->error().has_value(); }));
  settle();
  EXPECT_TRUE(errorLine()->isVisible());
  EXPECT_EQ(errorLine()->text(), "Memory is full.");
  // The typed text stays after a failure so the user can try again; the sentence appears beside
  // the field and no toast is raised.
  EXPECT_EQ(field()->toPlainText(), "Tea");
  EXPECT_EQ(toastText(), "");
  type(field(), "s");
  EXPECT_FALSE(errorLine()->isVisible());
  EXPECT_EQ(screen->composer()->error(), std::nullopt);
  EXPECT_EQ(field()->toPlainText(), "Teas");
}

TEST_F(MemoryScreenTest, ForgetHasNoQuestionAndAFailureKeepsTheRow) {
  settings->addMemory("Tea");
  openScreen();
  // Answers only the first click. The second click finds no scripted reply, so the fake service
  // deletes the memory.
  service.enqueue("DELETE", "/v1/memories/m1", failure(500, "Try later."));
  click(find("forget-m1"));
  ASSERT_TRUE(runUntil([&] { return !toastText().isEmpty(); }));
  EXPECT_EQ(confirmDialog(), nullptr);
  EXPECT_EQ(toastText(), "Try later.");
  // The row must still be there after the failure, or there would be nothing left to press again.
  EXPECT_EQ(screen->rowIds(), QStringList({"m1"}));

  click(find("forget-m1"));
  ASSERT_TRUE(runUntil([&] { return screen->shownState() == "empty"; }));
  EXPECT_EQ(textsIn(find("settings-empty")),
            QStringList({"Nothing remembered yet",
                         "Tell Brivo something about you, like \"I prefer aisle seats\"."}));
}

// The common list page, seen through the memory screen.
TEST_F(MemoryScreenTest, TheFirstLoadShowsLoadingThenAnErrorWhoseRetryLoadsAgain) {
  // The page is shown directly because openScreen returns with the list already loaded, which
  // would hide the loading state.
  startSignedIn();
  service.enqueue("GET", "/v1/memories", held(failure(500, "Down for now.")));
  auto* page = show(new MemoryScreen(*container));
  EXPECT_EQ(page->shownState(), "loading");
  EXPECT_TRUE(find<LoadingView>("settings-loading"));
  // The composer does not wait for the list: it is on screen while the rows still load.
  EXPECT_TRUE(find("memory-field")->isVisible());
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return page->shownState() == "error"; }));
  settle();
  EXPECT_EQ(find<ErrorView>("settings-error")->messageText()->text(), "Down for now.");
  // Stored between the failed load and the retry, so the page can only end in "rows" if the retry
  // really asks again.
  settings->addMemory("Tea");
  click(find("settings-retry"));
  ASSERT_TRUE(runUntil([&] { return page->shownState() == "rows"; }));
  EXPECT_EQ(service.count("GET", "/v1/memories"), 2);
}

TEST_F(MemoryScreenTest, F5AndTheRefreshButtonReloadWithoutShowingLoading) {
  openScreen();
  EXPECT_EQ(screen->refreshButton()->toolTip(), "Refresh");
  std::vector<QString> states;
  // Notes the page's state at every change of the memories, because a brief switch to "loading"
  // would be missed by checks made after the reload. With the page as context, the connection ends
  // when the page is destroyed.
  QObject::connect(container->read(memoriesProvider).get(), &NotifierBase::changed, screen,
                   [&] { states.push_back(screen->shownState()); });
  settings->addMemory("Tea");
  QTest::keyClick(window.get(), Qt::Key_F5);
  ASSERT_TRUE(runUntil([&] { return screen->shownState() == "rows"; }));
  EXPECT_EQ(service.count("GET", "/v1/memories"), 2);
  click(screen->refreshButton());
  ASSERT_TRUE(requested("GET", "/v1/memories", 3));
  runUntil([&] { return !screen->refreshing(); });
  EXPECT_EQ(std::count(states.begin(), states.end(), QString("loading")), 0);
}

TEST_F(MemoryScreenTest, RowsEnterOneAfterAnotherUpToTheThirteenth) {
  using namespace std::chrono_literals;
  for (int i = 0; i < 20; ++i) settings->addMemory("Fact " + std::to_string(i));
  startSignedIn();
  auto* page = show(new MemoryScreen(*container));
  ASSERT_TRUE(runUntil([&] { return page->shownState() == "rows"; }));
  settle();
  const QStringList ids = page->rowIds();
  ASSERT_EQ(ids.size(), 20);
  // An entrance runs up to 1.0, where the row is fully in place. Rows are found by id, so i is the
  // position on the page.
  const auto entrance = [&](int i) { return find<FadeInSlide>("row-" + ids[i])->value(); };
  // Enough for the first row to arrive while the second and the thirteenth are still on their way.
  clock->advance(320ms);
  settle();
  EXPECT_EQ(entrance(0), 1.0);
  EXPECT_LT(entrance(1), 1.0);
  EXPECT_LT(entrance(12), 1.0);
  // Brings the total to 320 + 600 = 920 ms, the very time rowEntrance gives for index 19. The last
  // row is done together with the thirteenth, so a long list does not keep its end waiting ever
  // longer.
  clock->advance(600ms);
  settle();
  EXPECT_EQ(entrance(12), 1.0);
  EXPECT_EQ(entrance(19), 1.0);
  EXPECT_EQ(SettingsListPage::rowEntrance(19), 920ms);
}

}  // namespace
