// The For You pager over the fake service: where it opens and focuses, clamping when the deck
// shrinks, the snap of a carried-over wheel, one action at a time, and seen reports only while
// the window is in front.
#include "features/for_you/deck/for_you_screen.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/design/styled_text.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/icon_action.h"
#include "features/for_you/deck/for_you_pager.h"
#include "features/for_you/for_you_window_fixture.h"
#include "features/for_you/presentation/providers/for_you_providers.h"
#include "themed_shots.h"
#include "waiting_navigator.h"

namespace {

using Json = nlohmann::ordered_json;

// Builds a card with two buttons, found in the window as "foryou-action-<card>-<action>". The
// extra fields replace top-level keys whole: an "actions" list passed in takes the place of both
// buttons and is not merged with them.
Json pagerCard(const std::string& id, Json extra = Json::object()) {
  Json json{{"id", id},
            {"title", "Card " + id},
            {"category", "inbox"},
            {"body", "Something for " + id + " to look at."},
            {"actions", Json::array({{{"id", "go"}, {"label", "Go"}, {"style", "primary"}},
                                     {{"id", "other"}, {"label", "Other"}}})}};
  json.update(extra);
  return json;
}

TEST(ForYouPagerRules, SnapAndStartPage) {
  // A page turns once the position is 0.15 of a page or more away from where it began: from page
  // 2, 2.14 springs back and 2.15 goes on to 3, and the same holds the other way.
  EXPECT_EQ(for_you_pager::snapTarget(2, 2.14), 2);
  EXPECT_EQ(for_you_pager::snapTarget(2, 2.15), 3);
  EXPECT_EQ(for_you_pager::snapTarget(2, 1.86), 2);
  EXPECT_EQ(for_you_pager::snapTarget(2, 1.85), 1);
  // A card found in the deck decides the page, whatever index was remembered. A missing card
  // leaves the remembered index, cut to the last page, so 7 becomes 1. With no cards to measure
  // against, 7 is left as it is.
  EXPECT_EQ(for_you_pager::startPage(QString("b"), {"a", "b"}, 0), 1);
  EXPECT_EQ(for_you_pager::startPage(QString("z"), {"a", "b"}, 7), 1);
  EXPECT_EQ(for_you_pager::startPage(std::nullopt, {}, 7), 7);
}

// SetUp only fills the fake deck. The app and window start in open(), so a test can still change
// the deck, an outcome or a reply before anything is fetched.
class ForYouScreenTest : public ForYouWindowFixture {
 protected:
  // Shared with the container, and kept here so that a test can see what was pushed and close it
  // by hand.
  std::shared_ptr<WaitingNavigator> navigator = std::make_shared<WaitingNavigator>();
  // Null until open() has run.
  ForYouScreen* screen = nullptr;

  void SetUp() override {
    home.setDeck(Json{{"cards", Json::array({pagerCard("a"), pagerCard("b"), pagerCard("c")})}});
  }
  // Call once per test, after the service is prepared. The deck is loaded before the screen is
  // built, so the screen can find its card at once instead of starting on an empty body.
  void open(std::optional<QString> cardId = std::nullopt, std::optional<QString> at = {}) {
    start({bind(navigatorProvider, std::static_pointer_cast<Navigator>(navigator))});
    kept.push_back(container->keep(forYouProvider));
    ASSERT_TRUE(runUntil([&] { return container->readState(forYouProvider).hasValue(); }));
    openWindow({.size = {480, 900}});
    screen = new ForYouScreen(*container, std::move(cardId), std::move(at));
    add(screen);
    column->setContentsMargins(0, 0, 0, 0);
    showWindow();
  }
  void TearDown() override {
    // Closes a thread that a test left open, so that an action waiting for it can end before the
    // window and the container are taken down.
    navigator->pop();
    ForYouWindowFixture::TearDown();
  }
  // Moves the fake clock, so timed behaviour runs without real waiting, then lets the window catch
  // up.
  void advance(int ms) {
    clock->advance(std::chrono::milliseconds(ms));
    settle();
  }
  // A hidden counter and a missing one both read as empty text, so a test cannot pass on text
  // nobody sees.
  QString counter() {
    auto* text = window->findChild<StyledText*>("foryou-counter");
    return text && text->isVisible() ? text->text() : QString();
  }
  QWidget* key(const QString& name) { return window->findChild<QWidget*>(name); }
  // Waits for the whole fetch, then for the window to take in the new deck.
  void reload() {
    await(container->read(forYouProvider)->refresh());
    settle();
  }
  // Turns the wheel by a share of the pager's height; a positive number goes to later cards, which
  // takes a negative vertical delta. The distance is sent in pixels with no angle. The event
  // carries no scroll phase, so nothing in it marks the end of the turn and the pager has to
  // settle by time.
  void wheel(double pages) {
    ForYouPager* pager = screen->pager();
    const QPoint at = pager->rect().center();
    QWheelEvent event(at, pager->mapToGlobal(at), QPoint(0, int(-pages * pager->height())),
                      QPoint(0, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(pager, &event);
  }
};

TEST_F(ForYouScreenTest, OpensOnTheCardAndANewAtFocusesItAgain) {
  open(QString("b"));
  EXPECT_EQ(screen->index(), 1);
  EXPECT_EQ(counter(), "2 of 3");
  EXPECT_TRUE(key("foryou-card-b")->isVisible());
  EXPECT_TRUE(key("foryou-prev")->isEnabled());
  screen->next();
  // Long enough for the page to finish turning before the counter is read.
  advance(400);
  EXPECT_EQ(counter(), "3 of 3");
  EXPECT_FALSE(key("foryou-next")->isEnabled());
  // The same arguments again change nothing; a new "at" brings the card back.
  screen->setScreenArgs({.card = "b"});
  settle();
  // Page 2 is where next() left it. Had the repeated arguments been obeyed, the pager would have
  // gone back to the card at page 1.
  EXPECT_EQ(screen->index(), 2);
  screen->setScreenArgs({.card = "b", .at = "1700000000000000"});
  ASSERT_TRUE(runUntil([&] { return screen->index() == 1; }));
}

TEST_F(ForYouScreenTest, TheCounterAndTheButtonsBesideItKeepTheirPlaceAsItCounts) {
  // Twelve cards make the counter's text change width, from "1 of 12" to "11 of 12", which could
  // otherwise shift the text and the button beside it.
  Json cards = Json::array();
  for (int i = 1; i <= 12; ++i) cards.push_back(pagerCard("k" + std::to_string(i)));
  home.setDeck(Json{{"cards", cards}});
  open();
  auto* text = window->findChild<StyledText*>("foryou-counter");
  ASSERT_EQ(counter(), "1 of 12");
  const QRect first = text->geometry();
  const int prevAt = key("foryou-prev")->x();
  for (const char* id : {"k8", "k11", "k12"}) {
    // The id doubles as the "at" value, so each turn of the loop brings a new one and the pager
    // moves.
    screen->setScreenArgs({.card = id, .at = id});
    // Dropping the leading "k" leaves the card's number, which is also its place: "k8" waits for
    // "8 of".
    ASSERT_TRUE(runUntil([&] { return counter().startsWith(QString(id).mid(1) + " of"); }));
    settle();
    EXPECT_EQ(text->geometry(), first) << id;
    EXPECT_EQ(key("foryou-prev")->x(), prevAt) << id;
  }
}

TEST_F(ForYouScreenTest, ACardThatIsGoneRefreshesOnceThenSaysItWasHandled) {
  open();
  // Counted after opening, so that the check below measures just the one extra fetch made to look
  // for the missing card.
  const int fetched = service.count("GET", "/v1/foryou");
  screen->setScreenArgs({.card = "zz", .at = "1"});
  ASSERT_TRUE(runUntil([] { return BrivoToast::current() != nullptr; }));
  EXPECT_EQ(BrivoToast::current()->text(), ForYouScreen::kHandled);
  EXPECT_EQ(service.count("GET", "/v1/foryou"), fetched + 1);
  // The search for a missing card leaves the pager where it was.
  EXPECT_EQ(screen->index(), 0);
}

TEST_F(ForYouScreenTest, WhenTheLastCardsGoThePagerMovesToTheNewLastCard) {
  // Opens on the last of three cards, index 2, so the shorter deck leaves that index past its end
  // and it has to come down to 0.
  open(QString("c"));
  home.setDeck(Json{{"cards", Json::array({pagerCard("a")})}});
  reload();
  EXPECT_EQ(container->readState(forYouIndexProvider), 0);
  EXPECT_EQ(counter(), "1 of 1");
  // With a single card the button is hidden, not merely disabled as it is at the end of a longer
  // deck.
  EXPECT_FALSE(key("foryou-prev")->isVisible());
  EXPECT_TRUE(key("foryou-card-a")->isVisible());
  // An empty deck that is still refreshing shows the looking note, and the counter goes away.
  home.setDeck(Json{{"cards", Json::array()}, {"refreshing", true}});
  reload();
  EXPECT_EQ(screen->body(), "empty");
  EXPECT_EQ(counter(), "");
  EXPECT_EQ(static_cast<StyledText*>(key("foryou-empty-note"))->text(),
            QString::fromUtf8(ForYouScreen::kLooking));
}

TEST_F(ForYouScreenTest, ACarriedOverWheelSnapsAtAShareOfAPageAndNeverPassesOneCard) {
  open();
  struct Case {
    double pages;
    int settles;
  };
  // From page 0: a small turn springs back; from 0.15 on it goes on; three pages only one.
  const Case cases[] = {{0.1, 0}, {0.2, 1}, {3.0, 2}, {-0.5, 1}};
  // The rows run on one screen, each starting where the last ended: 0 stays 0, then goes to 1,
  // then to 2 although three pages were turned, and half a page back returns to 1. Reordering them
  // changes the expected numbers.
  for (const Case& c : cases) {
    wheel(c.pages);
    // First the pause after which the pager takes the wheel as finished, then time for the slide.
    advance(int(ForYouPager::kWheelSettle.count()) + 400);
    EXPECT_EQ(screen->index(), c.settles) << c.pages;
  }
}

TEST_F(ForYouScreenTest,
       ASecondActionWhileOneRunsIsDroppedAndTheFirstStaysBusyUntilItsThreadCloses) {
  // The card stays on the deck while its task runs.
  home.setOutcome("a", "go", Json{{"kind", "task"}, {"conversationId", "conv-1"}, {"stays", true}});
  open();
  // The task opens a thread through the navigator, and the action counts as running until that
  // thread is closed.
  QTest::mouseClick(key("foryou-action-a-go"), Qt::LeftButton);
  ASSERT_TRUE(runUntil([&] { return !navigator->pushed.isEmpty(); }));
  EXPECT_EQ(screen->busyAction(), "go");
  QTest::mouseClick(key("foryou-action-a-other"), Qt::LeftButton);
  // Gives a wrongly sent second request time to reach the service, so that the count of zero means
  // something.
  drain();
  EXPECT_EQ(service.count("POST", "/v1/foryou/a/actions/other"), 0);
  EXPECT_EQ(screen->busyAction(), "go");
  // Closing the thread is what ends the action and frees the card.
  navigator->pop();
  ASSERT_TRUE(runUntil([&] { return !screen->busyAction(); }));
}

TEST_F(ForYouScreenTest, ACardKeepsItsWidgetsScrollAndFocusThroughTicksAndARunningAction) {
  // The body must be long enough to scroll: at the top, a lost scroll position would look the same
  // as a kept one.
  std::string body;
  for (int i = 0; i < 60; ++i) body += "A long line about what the card found today. ";
  const Json source{{"publisher", "Paper"}, {"url", "https://p.example"}};
  const Json first = pagerCard(
      "a",
      {{"body", body}, {"createdAt", "2026-03-02T08:00:00Z"}, {"sources", Json::array({source})}});
  home.setDeck(Json{{"cards", Json::array({first, pagerCard("b")})}});
  FakeService::Response said = FakeService::Response::json(200, R"({"said":"Done."})");
  // The reply is held back so that the action stays running for as long as the test needs to look
  // at the card.
  said.hold = true;
  service.enqueue("POST", "/v1/foryou/a/actions/other", said);
  open();
  // A guarded pointer turns null when its widget is destroyed. A card rebuilt under the same name
  // would therefore be noticed.
  const QPointer<QWidget> view = key("foryou-card-a");
  ASSERT_TRUE(view);
  QScrollBar* bar = view->findChild<QScrollArea*>("foryou-card-scroll")->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 100);
  bar->setValue(bar->maximum() / 2);
  const int scrolled = bar->value();
  // Keyboard focus is given only inside an active window, so this has to come before setFocus.
  QApplication::setActiveWindow(window.get());
  const QPointer<QWidget> link = view->findChild<QWidget*>("foryou-source-0");
  ASSERT_TRUE(link);
  link->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(link->hasFocus());
  // The card is asserted first because the scroll bar is a plain pointer that dies with it. The
  // assertion leaves just this lambda, so the test itself goes on.
  const auto kept = [&](const char* when) {
    ASSERT_TRUE(view) << when;
    EXPECT_EQ(key("foryou-card-a"), view.data()) << when;
    EXPECT_EQ(bar->value(), scrolled) << when;
    EXPECT_TRUE(link && link->hasFocus()) << when;
  };

  // Two separate jumps, not one of 62 seconds, so the window settles between them and gets two
  // chances to rebuild the card.
  advance(31000);
  advance(31000);
  kept("after two ticks");
  QTest::mouseClick(key("foryou-action-a-other"), Qt::LeftButton);
  // The request has arrived but its reply is still held, which pins the moment when the action is
  // running.
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/foryou/a/actions/other") == 1; }));
  EXPECT_EQ(screen->busyAction(), "other");
  kept("while the action runs");
  // Busy, the card's buttons rest in place.
  EXPECT_FALSE(key("foryou-action-a-go")->isEnabled());
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return !screen->busyAction(); }));
  settle();
  kept("after the action");
  EXPECT_TRUE(key("foryou-action-a-go")->isEnabled());
}

TEST_F(ForYouScreenTest, TheCardsBesideTheFrontAreOutOfReachOfKeysAndScreenReaders) {
  open();
  QWidget* next = key("foryou-card-b");
  ASSERT_NE(next, nullptr);  // built, to turn to
  QWidget* nextButton = next->findChild<QWidget*>("foryou-action-b-go");
  ASSERT_NE(nextButton, nullptr);
  // The button exists as a widget, yet its accessible state says invisible, which is how a screen
  // reader knows to pass it by.
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(nextButton)->state().invisible);
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(key("foryou-action-a-go"))->state().invisible);
  QApplication::setActiveWindow(window.get());
  key("foryou-action-a-go")->setFocus(Qt::TabFocusReason);
  // Each Tab goes to whichever widget has the focus by then, so the loop walks the focus chain
  // from the front card's button.
  for (int i = 0; i < 20; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_FALSE(next->isAncestorOf(QApplication::focusWidget())) << i;
  }
}

TEST_F(ForYouScreenTest, NoCardIsReportedWhileTheAppIsInTheBackground) {
  open();
  lifecycle->move(AppLifecycleState::paused);
  // Two seconds is longer than the 1.1 that is enough once the app is back in front, so the
  // silence here is not just too short a wait.
  advance(2000);
  drain();
  EXPECT_TRUE(home.seen().empty());
  lifecycle->move(AppLifecycleState::resumed);
  settle();
  advance(1100);
  ASSERT_TRUE(runUntil([&] { return !home.seen().empty(); }));
  // The whole list is compared, so the card beside the front one must not be reported either, nor
  // the front one twice.
  EXPECT_EQ(home.seen(), std::vector<std::string>{"a"});
}

// Takes pictures of two cards in both themes and makes no comparison of its own. The extra fields
// replace the standard body and buttons, so the first card has one button and the second has two.
TEST_F(ForYouScreenTest, Gallery) {
  home.setDeck(Json{
      {"cards",
       Json::array(
           {pagerCard(
                "a",
                {{"kind", "gmail_connect"},
                 {"title", "Let Brivo read your mail"},
                 {"label", "Gmail"},
                 {"app", "gmail"},
                 {"body", "Flights, bills and parcels, picked out for you."},
                 {"subtitle", "Read only. Nothing is sent without you."},
                 {"chips", {"Read only", "Private to you"}},
                 {"rows",
                  {{{"icon", "number"}, {"title", "Flights"}, {"detail", "Check-in reminders"}},
                   {{"icon", "number"}, {"title", "Bills"}, {"detail", "Before they are due"}},
                   {{"icon", "number"}, {"title", "Parcels"}, {"detail", "Where they are"}}}},
                 {"actions", {{{"id", "go"}, {"label", "Connect Gmail"}, {"style", "primary"}}}}}),
            pagerCard("b",
                      {{"title", "Your parcel arrives today"},
                       {"body",
                        "Decathlon says it is out for delivery and due by 6 pm. Someone "
                        "needs to be home to sign for it."},
                       {"actions",
                        Json::array({{{"id", "go"}, {"label", "Track it"}, {"style", "primary"}},
                                     {{"id", "other"}, {"label", "Remind me at 5"}}})}})})}});
  open();
  shootBothThemes(*window, "for-you-pager-connect", [] { settle(); });
  screen->next();
  // Lets the turn end, so the second picture is not taken with the page halfway.
  advance(400);
  shootBothThemes(*window, "for-you-pager-card", [] { settle(); });
}

}  // namespace
