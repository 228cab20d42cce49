// The home carousel and its tiles: when the stack turns by itself, the remembered place,
// call-question cards never reported, the 300 px floor, and what a tile shows by its card.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/design/text_style.h"
#include "core/platform/system_appearance.h"
#include "features/calls/presentation/providers/call_views.h"
#include "features/for_you/deck/home_for_you_card.h"
#include "features/for_you/deck/home_for_you_section.h"
#include "features/for_you/for_you_window_fixture.h"
#include "features/for_you/presentation/providers/for_you_providers.h"
#include "features/for_you/presentation/widgets/for_you_digest_rows.h"
#include "features/for_you/presentation/widgets/for_you_fit_widgets.h"
#include "features/sends/presentation/providers/send_countdown.h"
#include "themed_shots.h"
#include "waiting_navigator.h"

namespace {

using Json = nlohmann::ordered_json;

// Builds the JSON of a plain inbox card with one primary action, "go". Keys in extra replace the
// defaults whole, so a test that passes "actions" gets just its own buttons and "go" is gone.
Json homeCard(const std::string& id, Json extra = Json::object()) {
  Json json{{"id", id},
            {"title", "Card " + id},
            {"category", "inbox"},
            {"body", "Something about " + id + " that is worth a look today."},
            {"actions", Json::array({{{"id", "go"}, {"label", "Go"}, {"style", "primary"}}})}};
  // update() overwrites a key that is already there and adds one that isn't; lists aren't joined.
  json.update(extra);
  return json;
}

// The first argument is the card's depth behind the front one, and it may be a fraction while the
// stack turns.
TEST(HomeStackRules, TheCardsBehindShrinkSinkAndFade) {
  using home_stack::poseOf;
  EXPECT_EQ(poseOf(0, 0, 400), (home_stack::CardPose{1, 0, 1}));
  EXPECT_EQ(poseOf(1, 0, 400), (home_stack::CardPose{1 - 0.045, 9, 1}));
  // Scale and sinking stop growing at depth 2, where fading begins: at 2.5 the card keeps 1 - 2 *
  // 0.045 and 2 * 9 px, and half of its opacity is left. At 3 it has faded out.
  EXPECT_EQ(poseOf(2.5, 0, 400), (home_stack::CardPose{1 - 0.09, 18, 0.5}));
  EXPECT_EQ(poseOf(3, 0, 400).opacity, 0);
  // The front card leaving upwards moves by its share of the height.
  EXPECT_EQ(poseOf(-0.5, 0, 400), (home_stack::CardPose{1, -200, 1}));
}

TEST(HomeStackRules, TurningNeedsEveryCondition) {
  using home_stack::TurnInputs;
  // Two cards are enough to turn; the first row below shows that one is not.
  const TurnInputs ok{.active = true, .count = 2};
  EXPECT_TRUE(home_stack::mayTurn(ok));
  // The inputs use designated initializers, which have to follow the order the fields are declared
  // in. Fields a row leaves out keep their defaults.
  struct Case {
    const char* name;
    TurnInputs inputs;
  };
  // Rows after the first have three cards, so the count can't be what stops the turn there.
  const Case cases[] = {
      {"one card", {.count = 1}},
      {"covered or in the background", {.active = false, .count = 3}},
      {"touched", {.count = 3, .touched = true}},
      {"an action runs", {.count = 3, .busy = true}},
      {"reduced motion", {.count = 3, .reducedMotion = true}},
      {"accessible navigation", {.count = 3, .accessibleNavigation = true}},
  };
  for (const Case& c : cases) EXPECT_FALSE(home_stack::mayTurn(c.inputs)) << c.name;
}

// Runs the real section and tiles over the fake service. SetUp() only sets the deck; the container
// starts in begin(), so a test first changes what should be there from the start (the deck, the
// appearance, the calls, the queued responses) and then calls begin(). Time moves only through
// advance(), on the test's clock.
class HomeForYouTest : public ForYouWindowFixture {
 protected:
  // Made with the fixture and shared with the container's bindings in begin(), so a test can
  // change the appearance through the same object the widgets read.
  std::shared_ptr<WaitingNavigator> navigator = std::make_shared<WaitingNavigator>();
  std::shared_ptr<FixedAppearance> appearance = std::make_shared<FixedAppearance>();
  // Owned by the window as its child. A test that wants a new one deletes it first, which also
  // takes it out of the window, and then calls openSection().
  HomeForYouSection* section = nullptr;
  // Copied into the binding by begin(), so entries set later are not seen.
  QList<CallQuestionEntry> calls;

  void SetUp() override {
    home.setDeck(Json{{"cards", Json::array({homeCard("a"), homeCard("b"), homeCard("c")})}});
  }
  // Starts the container with the test's own services, waits for the deck and only then opens the
  // window and the section, so the section is built over loaded cards and not over a loading
  // state.
  void begin() {
    // The casts give bind() the interface's pointer type instead of the fake's.
    start({bind(navigatorProvider, std::static_pointer_cast<Navigator>(navigator)),
           bind(systemAppearanceProvider, std::static_pointer_cast<SystemAppearance>(appearance)),
           bind(callQuestionCardsProvider, std::make_shared<QList<CallQuestionEntry>>(calls))});
    // Keeps the provider alive for the whole test, also between deleting one section and opening
    // the next, when no widget uses it.
    kept.push_back(container->keep(forYouProvider));
    ASSERT_TRUE(runUntil([&] { return container->readState(forYouProvider).hasValue(); }));
    // The section is placed by hand and not through the column, so the window is shown with
    // showWindow(), which adds no stretch.
    openWindow({.size = {480, 900}});
    showWindow();
    openSection();
  }
  // Puts a new section at the window's top left. The caller deletes the previous one first:
  // otherwise both stay in the window and lookups by name, such as counter(), could find the old
  // one.
  void openSection(int height = 560) {
    section = new HomeForYouSection(*container, QMargins(0, 20, 0, 16), window.get());
    section->setGeometry(0, 0, 480, height);
    section->show();
    settle();
  }
  // Moves the test's clock by ms and lets events run after each step, so a timer or animation
  // started in one frame goes on in the next.
  void advance(int ms) {
    // In frames, so animations run their course.
    for (int left = ms; left > 0; left -= 16) {
      // The last step takes what is left, so the total is exact: 700 ms are 43 steps of 16 and one
      // of 12.
      clock->advance(std::chrono::milliseconds(std::min(16, left)));
      QCoreApplication::processEvents();
    }
    settle();
  }
  // Looks the label up again on each call, since a new section brings a new one. It needs an open
  // section.
  QString counter() { return window->findChild<StyledText*>("home-for-you-counter")->text(); }
  // Shows a single card outside the stack, at the window's top left. The JSON must parse as a
  // card, as the result is used unchecked. The window owns the tile; tests delete it before making
  // the next one, so that tiles don't pile up on the same spot.
  HomeForYouCard* tile(Json json, bool pending = false, QSize size = {420, 420}) {
    auto* view = new HomeForYouCard(*container, *ForYouCard::tryParse(json), pending, std::nullopt,
                                    false, window.get());
    view->setGeometry(QRect(QPoint(0, 0), size));
    view->show();
    settle();
    return view;
  }
  // The text the tile fills its rest with.
  static QString fillText(QWidget* tile) {
    // A tile without a fill gives an empty string, so comparing with a text that isn't empty also
    // proves that the fill is there.
    auto* fill = tile->findChild<ForYouFillText*>();
    return fill ? fill->text()->text() : QString();
  }
};

// Goes through a full round by time alone and then touches the stack. The touch has to outlive
// both the waiting time and the section itself.
TEST_F(HomeForYouTest, TurnsEveryFiveSecondsWrapsToTheFirstAndStopsForGoodWhenTouched) {
  begin();
  EXPECT_EQ(counter(), "1 / 3");
  // 100 ms short of the five seconds. The next 700 ms bring the total to 5600, which leaves 600 ms
  // after the turn begins for the cards to move.
  advance(4900);
  EXPECT_EQ(section->index(), 0);
  advance(700);
  EXPECT_EQ(section->index(), 1);
  advance(5600);
  EXPECT_EQ(section->index(), 2);
  // After the last: fade out, jump to the first, fade in.
  advance(5000 + 400);
  EXPECT_EQ(section->index(), 0);
  EXPECT_EQ(counter(), "1 / 3");

  // A press and release on the stack itself counts as a touch; no button has to be hit.
  QTest::mousePress(section->stack(), Qt::LeftButton);
  QTest::mouseRelease(section->stack(), Qt::LeftButton);
  // More than two turns' worth of time, so an index still at 0 means that the turning has stopped
  // and isn't just late.
  advance(12000);
  EXPECT_EQ(section->index(), 0);
  EXPECT_FALSE(section->turnArmed());
  // The touch is kept in the container's provider and not in the widget, which is why it is still
  // known after the section is deleted below.
  EXPECT_TRUE(container->readState(homeDeckPlaceProvider).touched);
  // A new home screen remembers the touch.
  delete section;
  openSection();
  advance(6000);
  EXPECT_FALSE(section->turnArmed());
}

TEST_F(HomeForYouTest, ReducedMotionKeepsItStill) {
  appearance->set(ColorScheme::noPreference, false, false);
  // The appearance is set before this, so the section is built with reduced motion and doesn't
  // have to react to a change.
  begin();
  advance(6000);
  EXPECT_EQ(section->index(), 0);
  // Not armed at all: no turn is waiting that a later moment could set off.
  EXPECT_FALSE(section->turnArmed());
}

// Checks three things about one stack: the cards behind are hidden from assistive tools, Tab
// doesn't reach them, and the front tile is kept, not rebuilt, while the clock ticks and its
// action runs.
TEST_F(HomeForYouTest, OnlyTheFrontCardIsReachableAndItStaysThroughTicksAndAnAction) {
  appearance->set(ColorScheme::noPreference, false, false);  // nothing turns by itself
  FakeService::Response said = FakeService::Response::json(200, R"({"said":"Done."})");
  // The answer is held back until releaseHeld(), so the action stays in progress for as long as
  // the test needs to look at it.
  said.hold = true;
  service.enqueue("POST", "/v1/foryou/a/actions/go", said);
  begin();
  section->stack()->grab();  // the cards behind are drawn, so built
  // The buttons behind exist as widgets, so finding them isn't enough: what counts is that
  // accessibility reports them as invisible.
  for (const char* id : {"b", "c"}) {
    QWidget* behind = window->findChild<QWidget*>(QStringLiteral("home-foryou-stack-") + id);
    ASSERT_NE(behind, nullptr) << id;
    QWidget* close = behind->findChild<QWidget*>(HomeForYouCard::closeKey(id));
    ASSERT_NE(close, nullptr) << id;
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(close)->state().invisible) << id;
  }
  // Without an active window no widget has the keyboard focus, and both the hasFocus() check and
  // the Tab loop would fail.
  QApplication::setActiveWindow(window.get());
  QWidget* close = window->findChild<QWidget*>(HomeForYouCard::closeKey("a"));
  close->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(close->hasFocus());
  for (int i = 0; i < 20; ++i) {
    // Each Tab goes to the widget that has the focus at that moment, so the loop walks the real
    // focus chain, starting from the front card's close button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    const QWidget* focus = QApplication::focusWidget();
    // A close button may take the focus only if it is the front card's. A null focus or another
    // widget passes here.
    EXPECT_FALSE(focus && focus->objectName().startsWith("home-foryou-close-") &&
                 focus->objectName() != HomeForYouCard::closeKey("a"))
        << i;
    // Wider than the check above: nothing inside a card behind may have the focus, whatever its
    // name. The cards are looked up anew in each round and may be absent.
    for (const char* id : {"b", "c"})
      if (auto* behind = window->findChild<QWidget*>(QStringLiteral("home-foryou-stack-") + id)) {
        EXPECT_FALSE(behind->isAncestorOf(focus)) << id << " " << i;
      }
  }

  // The front tile is the same one after two ticks of the clock and while an action runs.
  const QPointer<QWidget> tile = window->findChild<QWidget*>("home-foryou-a");
  // A QPointer turns null when its widget is destroyed, so the later checks of tile show that it
  // is still the same widget and not a new one under the same name.
  ASSERT_TRUE(tile);
  advance(31000);
  advance(31000);
  EXPECT_TRUE(tile);
  QTest::mouseClick(window->findChild<QWidget*>(HomeForYouCard::actionKey("a", "go")),
                    Qt::LeftButton);
  // Once the request has arrived and its answer is held, the action is certainly running, and the
  // close button has to be disabled.
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/foryou/a/actions/go") == 1; }));
  EXPECT_TRUE(tile);
  EXPECT_FALSE(window->findChild<QWidget*>(HomeForYouCard::closeKey("a"))->isEnabled());
  service.releaseHeld();
  // The button is looked up again in each round, so the wait reads its present state. It is
  // enabled again only after the answer has come in.
  ASSERT_TRUE(runUntil(
      [&] { return window->findChild<QWidget*>(HomeForYouCard::closeKey("a"))->isEnabled(); }));
  EXPECT_TRUE(tile);
}

TEST_F(HomeForYouTest, TheRememberedCardStandsInFrontEvenWhenCardsBeforeItGo) {
  begin();
  // Two turns bring "c" to the front, and that is the place the container remembers when the
  // section goes.
  advance(5600);
  advance(5600);
  ASSERT_EQ(section->index(), 2);
  delete section;
  home.setDeck(Json{{"cards", Json::array({homeCard("b"), homeCard("c")})}});
  // The refresh is awaited before the new section opens, so the section is built from the two
  // cards left. "c" has moved from index 2 to 1 and the counter from "3 / 3" to "2 / 2".
  await(container->read(forYouProvider)->refresh());
  openSection();
  EXPECT_EQ(section->index(), 1);
  EXPECT_EQ(counter(), "2 / 2");
  // Gone altogether: the remembered index, clamped to the list.
  delete section;
  home.setDeck(Json{{"cards", Json::array({homeCard("x")})}});
  await(container->read(forYouProvider)->refresh());
  openSection();
  // "c" is no longer in the deck; the remembered place lies past the end of a list of one, so the
  // only valid index is taken.
  EXPECT_EQ(section->index(), 0);
}

TEST_F(HomeForYouTest, ACallQuestionInFrontIsNeverReported) {
  ForYouCard question;
  question.id = "q1";
  question.kind = "call_question";
  question.title = "Did they confirm the table?";
  question.status = ForYouStatus::needsYou;
  // Has to be set before begin(), which copies the list into its binding.
  calls = {{question, "conv-9"}};
  begin();
  // The three cards of the deck and the question from the calls: the section joins both sources.
  EXPECT_EQ(section->cards().size(), 4);
  // Less than the five seconds of a turn, so the first card stays in front the whole time; drain()
  // then lets any report still on its way arrive before the list is checked.
  advance(2000);
  drain();
  EXPECT_TRUE(home.seen().empty());
}

TEST_F(HomeForYouTest, BelowThreeHundredPixelsItKeepsThreeHundredAndScrolls) {
  begin();
  // The height is given when a section is opened, so the usual one of 560 px is replaced by one of
  // 200, below the floor.
  delete section;
  openSection(200);
  auto* scroll = section->findChild<QScrollArea*>();
  ASSERT_TRUE(scroll);
  EXPECT_GE(scroll->widget()->height(), HomeForYouSection::kMinHeight);
  // The contents keep at least kMinHeight inside a lower section, so there has to be something
  // left to scroll.
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

// Each tile is judged by the named children it has or lacks, because the card's JSON decides which
// parts are built.
TEST_F(HomeForYouTest, TilesShowWhatTheirCardAsks) {
  begin();
  // A pending send: no close button.
  auto* sending = tile(homeCard("s"), true);
  EXPECT_FALSE(sending->findChild<QWidget*>(HomeForYouCard::closeKey("s")));
  delete sending;
  auto* plain = tile(homeCard("p"));
  EXPECT_TRUE(plain->findChild<QWidget*>(HomeForYouCard::closeKey("p")));
  delete plain;

  // Drafted replies fill with what they need, even with rows.
  auto* drafts = tile(homeCard(
      "d", {{"kind", "reply_drafts"}, {"needs", {"a", "b"}}, {"rows", {{{"title", "Row"}}}}}));
  // The card does have a row, but its kind decides first: the needs are joined with "; " into the
  // fill and the rows are left out.
  EXPECT_FALSE(drafts->findChild<QWidget*>("home-foryou-rows"));
  EXPECT_EQ(fillText(drafts), "Needs from you: a; b");
  EXPECT_TRUE(drafts->findChild<QWidget*>("home-foryou-quote"));
  delete drafts;

  // Three or more home rows hide the subtitle.
  auto* many = tile(homeCard("m", {{"subtitle", "A subtitle"}, {"homeRows", 3}}));
  // This card carries no rows: the homeRows number alone is enough to hide the subtitle. The next
  // card differs in lacking that number and keeps its subtitle.
  EXPECT_FALSE(many->findChild<QWidget*>("home-foryou-subtitle"));
  delete many;
  auto* few = tile(homeCard("f", {{"subtitle", "A subtitle"}}));
  EXPECT_TRUE(few->findChild<QWidget*>("home-foryou-subtitle"));
  delete few;

  // More than two actions: the first two.
  auto* three = tile(homeCard("t", {{"actions",
                                     {{{"id", "a1"}, {"label", "One"}},
                                      {{"id", "a2"}, {"label", "Two"}},
                                      {{"id", "a3"}, {"label", "Three"}}}}}));
  // The list replaces the default "go". The cut comes after the second action, so "a2" is the last
  // one with a button.
  EXPECT_TRUE(three->findChild<QWidget*>(HomeForYouCard::actionKey("t", "a2")));
  EXPECT_FALSE(three->findChild<QWidget*>(HomeForYouCard::actionKey("t", "a3")));
  delete three;
}

TEST_F(HomeForYouTest, ALabelTooLongToFitItsButtonIsCutAsOnTheCardsPage) {
  begin();
  // Grows by 18 characters a time and ends at 100,008, far more than a button of any tile here can
  // hold.
  std::string words;
  while (words.size() < 100'000) words += "Reply to everyone ";
  auto* view = tile(homeCard("l", {{"actions",
                                    {{{"id", "long"}, {"label", words}, {"style", "primary"}},
                                     {{"id", "short"}, {"label", "Later"}}}}}));
  auto* button = view->findChild<PillButton*>(HomeForYouCard::actionKey("l", "long"));
  // The label is handled in two ways at once, by cutting and by scaling, so the checks multiply
  // the font size and the text width by labelScale() to get what is really drawn.
  ASSERT_TRUE(button);
  // Scaled down to fit, the label shrank to nothing: an empty filled button. Cut, it stays large
  // enough to read.
  EXPECT_GE(button->options().fontSize * button->labelScale(), 6.0);
  const QString shown = button->shownLabel();
  EXPECT_TRUE(shown.startsWith("Reply to")) << shown.left(40).toStdString();
  EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
  // Measures with the button's own font size and a weight of 500; another font would give a width
  // that says nothing about the label.
  const QFontMetricsF metrics(TextStyle{.size = button->options().fontSize, .weight = 500}.font());
  EXPECT_LE(metrics.horizontalAdvance(shown) * button->labelScale(), button->width());
  // A label that fits stays whole and unscaled.
  auto* later = view->findChild<PillButton*>(HomeForYouCard::actionKey("l", "short"));
  ASSERT_TRUE(later);
  EXPECT_EQ(later->shownLabel(), "Later");
  EXPECT_EQ(later->labelScale(), 1.0);
  delete view;
}

TEST_F(HomeForYouTest, ListsInvitesAndRowsTakeTheirOwnBodies) {
  begin();
  // Five lines, one more than a tile lists, so the limit of four shows. The same body goes to two
  // kinds of card below, and only the kind makes the difference.
  const QString lines = "First post\nSecond post\nThird post\nFourth post\nFifth post";
  // Posts on X without rows: bullet lines in the fill, no list rows.
  auto* posts = tile(homeCard("x", {{"kind", "x_topics"}, {"body", lines.toStdString()}}));
  EXPECT_FALSE(posts->findChild<QWidget*>("for-you-list-rows"));
  EXPECT_TRUE(fillText(posts).startsWith(QStringLiteral("•  First post\n•  Second post")));
  delete posts;
  // Another list without rows: at most four list rows and no fill.
  auto* list = tile(homeCard("l", {{"kind", "orders"}, {"body", lines.toStdString()}}));
  // One row for each line of the body up to four; "Fifth post" is left out.
  EXPECT_EQ(list->findChildren<QWidget*>("for-you-list-row").size(), 4);
  EXPECT_FALSE(list->findChild<ForYouFillText*>());
  delete list;
  // An invite shows four of its rows, or three and the agenda as a quote.
  const Json facts = Json::array({{{"label", "When"}, {"value", "Mon 10:00"}},
                                  {{"label", "Where"}, {"value", "Room 4"}},
                                  {{"label", "Who"}, {"value", "Asha, Ben"}},
                                  {{"label", "Host"}, {"value", "Asha"}},
                                  {{"label", "Link"}, {"value", "meet.example/abc"}}});
  auto* invite = tile(homeCard("i", {{"kind", "meeting_invite"}, {"facts", facts}}));
  // Five facts and no agenda: the first limit applies, and nothing is left for a fill.
  EXPECT_EQ(invite->findChildren<QWidget*>("foryou-fact-row").size(), 4);
  EXPECT_FALSE(invite->findChild<ForYouFillText*>());
  delete invite;
  Json withAgenda = facts;
  // The odd spaces and the line break are there to be collapsed: the quote below reads "Budget and
  // plans".
  withAgenda.push_back({{"label", "Agenda"}, {"value", "Budget  and\n plans"}});
  auto* agenda = tile(homeCard("g", {{"kind", "meeting_invite"}, {"facts", withAgenda}}));
  // The agenda takes the place of the fourth row, so there are three rows and the quote.
  EXPECT_EQ(agenda->findChildren<QWidget*>("foryou-fact-row").size(), 3);
  EXPECT_EQ(fillText(agenda), "Budget and plans");
  delete agenda;
  // A card with rows: the rows fitted under the heading, no fill.
  auto* digest = tile(homeCard("r", {{"rows",
                                      {{{"title", "Row one"}, {"detail", "One"}},
                                       {{"title", "Row two"}, {"detail", "Two"}}}}}));
  EXPECT_TRUE(digest->findChild<QWidget*>("home-foryou-rows"));
  EXPECT_TRUE(digest->findChild<QWidget*>("home-foryou-title"));
  EXPECT_FALSE(digest->findChild<ForYouFillText*>());
  delete digest;
}

// An answered meeting that is near shows its status and its answer in the tile, so the chip drops
// its words and keeps its logo.
TEST_F(HomeForYouTest, AnAnsweredMeetingShowsItsAnswerAndOnlyTheChipsLogosBesideItsStatus) {
  begin();
  // Ten minutes ahead on the test's clock, not the machine's, so the meeting is always equally
  // near.
  const QString soon = clock->now().addSecs(600).toString(Qt::ISODate);
  Json invite = homeCard("i", {{"kind", "meeting_invite"},
                               {"app", "googlecalendar"},
                               {"label", "Accepted"},
                               {"startsAt", soon.toStdString()}});
  auto* view = tile(invite);
  EXPECT_TRUE(view->findChild<QWidget*>("foryou-meeting-status"));
  EXPECT_TRUE(view->findChild<QWidget*>("foryou-invite-answer"));
  EXPECT_FALSE(view->findChild<QWidget*>("home-foryou-status"));
  auto* topic = view->findChild<QWidget*>("home-foryou-topic");
  ASSERT_TRUE(topic);
  EXPECT_TRUE(topic->findChild<ForYouAppLogo*>());
  // The logo is found and no text is: the chip itself stays and only its words go.
  EXPECT_FALSE(topic->findChild<StyledText*>());
  delete view;
  // Not answered yet: the chip keeps its words.
  invite.erase("label");
  // The same card without its label, so the missing answer is the only difference between the two
  // tiles.
  view = tile(invite);
  EXPECT_TRUE(view->findChild<QWidget*>("home-foryou-topic")->findChild<StyledText*>());
  EXPECT_FALSE(view->findChild<QWidget*>("foryou-invite-answer"));
  delete view;
}

TEST_F(HomeForYouTest, AFillWithoutRoomForOneLineShowsNothing) {
  begin();
  // A single word of 400 letters can't stay on one line, so the fill has at least two lines before
  // the tile shrinks.
  auto* view = tile(homeCard("s", {{"body", std::string(400, 'w') + " end"}}));
  auto* fill = view->findChild<ForYouFillText*>();
  ASSERT_TRUE(fill);
  EXPECT_GE(fill->shownLines(), 2);
  // The tile shrinks until its fill has 20 px, under one 24 px line.
  view->resize(420, view->height() - (fill->height() - 20));
  settle();
  // Checks the sum above first: the line count below means something only if the fill really is 20
  // px high.
  EXPECT_EQ(fill->height(), 20);
  EXPECT_EQ(fill->shownLines(), 0);
}

TEST_F(HomeForYouTest, Gallery) {
  // Replaces the deck from SetUp() before begin() loads it, so no refresh is needed.
  home.setDeck(Json{
      {"cards", Json::array({homeCard("a", {{"title", "Your flight to Goa leaves at 7:40"},
                                            {"subtitle", "IndiGo 6E 512 · Gate opens at 6:50"},
                                            {"chips", {"Travel", "Tomorrow"}}}),
                             homeCard("b", {{"title", "Your parcel arrives today"},
                                            {"body",
                                             "Decathlon says it is out for delivery "
                                             "and due by 6 pm."}}),
                             homeCard("c", {{"title", "Rent is due on the 1st"},
                                            {"body", "₹32,000 to Mr Menon, as every month."}})})}});
  begin();
  shootBothThemes(*window, "home-for-you-stack", [] { settle(); });
}

TEST_F(HomeForYouTest, TilesGallery) {
  begin();
  // The tiles are placed straight in the window, where the section would otherwise stand behind
  // them in the picture.
  delete section;
  // Room for two columns and two rows with 20 px around each tile: 20 + 420 + 20 + 420 + 20 = 900
  // and 20 + 340 + 20 + 340 + 20 = 740.
  window->resize(900, 740);
  // Two hours before the test clock's now, so the age a tile shows is the same in every run.
  const QString created = clock->now().addSecs(-7200).toString(Qt::ISODate);
  const Json tiles[] = {
      homeCard("digest",
               {{"kind", "daily_digest"},
                {"app", "gmail"},
                {"title", "Three things in your mail"},
                {"createdAt", created.toStdString()},
                {"account", "me@work.example"},
                {"rows",
                 {{{"icon", "travel"}, {"title", "IndiGo 6E 512"}, {"detail", "Gate 4 at 6:50"}},
                  {{"icon", "bill"},
                   {"title", "Power bill"},
                   {"detail", "Due Friday"},
                   {"badge", "Due"}},
                  {{"icon", "delivery"}, {"title", "Your parcel"}, {"detail", "Out today"}},
                  {{"icon", "work"}, {"title", "Standup moved"}, {"detail", "Now 10:30"}},
                  {{"icon", "health"}, {"title", "Dentist"}, {"detail", "Tomorrow 9:00"}}}}}),
      homeCard("draft",
               {{"kind", "reply_drafts"},
                {"title", "Reply to Asha about Friday"},
                {"facts",
                 {{{"label", "To"}, {"value", "Asha Rao"}},
                  {{"label", "About"}, {"value", "Dinner on Friday"}}}},
                {"body",
                 "Friday works for me.   Shall we say 8 at the usual place?\nI'll book a table."}}),
      homeCard("invite",
               {{"kind", "meeting_invite"},
                {"title", "Quarterly planning"},
                {"label", "Accepted"},
                {"facts",
                 {{{"label", "When"}, {"value", "Mon 10:00 to 11:00"}},
                  {{"label", "Where"}, {"value", "Room 4"}},
                  {{"label", "Who"}, {"value", "Asha, Ben, Chen"}},
                  {{"label", "Agenda"}, {"value", "Budget, hiring and the spring launch."}}}}}),
      homeCard("wa",
               {{"kind", "wa_reply"},
                {"title", "Ben asked about the keys"},
                {"facts",
                 {{{"label", "Messages"},
                   {"value", "Ben: are you home?\nBen: I left the keys\nBen: with the guard"}}}},
                {"body", "Thanks! I'll pick them up tonight."},
                {"actions",
                 {{{"id", "send"}, {"label", "Send"}, {"style", "primary"}},
                  {{"id", "ok"}, {"label", "👍"}, {"style", "fill"}},
                  {{"id", "later"}, {"label", "Later"}, {"style", "fill"}}}}}),
  };
  int i = 0;
  for (const Json& json : tiles) {
    auto* view = tile(json, false, {420, 340});
    // Fills the rows from left to right: the fourth tile, i = 3, goes to 20 + 440 = 460 and 20 +
    // 360 = 380. These tiles are not deleted, as the picture needs all four; the window frees
    // them.
    view->move(20 + (i % 2) * 440, 20 + (i / 2) * 360);
    ++i;
  }
  settle();
  // The quick replies' strip lets the card show through.
  auto* replies = window->findChild<QScrollArea*>("foryou-wa-replies");
  ASSERT_TRUE(replies);
  // QScrollArea::setWidget() turns this property on, so it has to be turned off after the strip's
  // widget is set.
  EXPECT_FALSE(replies->widget()->autoFillBackground());
  shootBothThemes(*window, "home-for-you-tiles", [] { settle(); });
}

}  // namespace
