// The home carousel and its tiles: when the stack turns by itself, the remembered place,
// call-question cards never reported, the 300 px floor, and what a tile shows by its card.
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/design/styled_text.h"
#include "core/platform/system_appearance.h"
#include "features/calls/presentation/providers/call_views.h"
#include "features/for_you/deck/home_for_you_card.h"
#include "features/for_you/deck/home_for_you_section.h"
#include "features/for_you/for_you_fixture.h"
#include "features/for_you/presentation/providers/for_you_providers.h"
#include "features/sends/presentation/providers/send_countdown.h"
#include "themed_shots.h"
#include "waiting_navigator.h"

namespace {

using Json = nlohmann::ordered_json;

Json card(const std::string& id, Json extra = Json::object()) {
  Json json{{"id", id},
            {"title", "Card " + id},
            {"category", "inbox"},
            {"body", "Something about " + id + " that is worth a look today."},
            {"actions", Json::array({{{"id", "go"}, {"label", "Go"}, {"style", "primary"}}})}};
  json.update(extra);
  return json;
}

TEST(HomeStackRules, TheCardsBehindShrinkSinkAndFade) {
  using home_stack::poseOf;
  EXPECT_EQ(poseOf(0, 0, 400), (home_stack::CardPose{1, 0, 1}));
  EXPECT_EQ(poseOf(1, 0, 400), (home_stack::CardPose{1 - 0.045, 9, 1}));
  EXPECT_EQ(poseOf(2.5, 0, 400), (home_stack::CardPose{1 - 0.09, 18, 0.5}));
  EXPECT_EQ(poseOf(3, 0, 400).opacity, 0);
  // The front card leaving upwards moves by its share of the height.
  EXPECT_EQ(poseOf(-0.5, 0, 400), (home_stack::CardPose{1, -200, 1}));
}

TEST(HomeStackRules, TurningNeedsEveryCondition) {
  using home_stack::TurnInputs;
  const TurnInputs ok{.active = true, .count = 2};
  EXPECT_TRUE(home_stack::mayTurn(ok));
  struct Case {
    const char* name;
    TurnInputs inputs;
  };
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

class HomeForYouTest : public ForYouServiceFixture {
 protected:
  std::shared_ptr<WaitingNavigator> navigator = std::make_shared<WaitingNavigator>();
  std::shared_ptr<FixedAppearance> appearance = std::make_shared<FixedAppearance>();
  std::unique_ptr<QWidget> window;
  HomeForYouSection* section = nullptr;
  QList<CallQuestionEntry> calls;

  void SetUp() override {
    home.setDeck(Json{{"cards", Json::array({card("a"), card("b"), card("c")})}});
  }
  void begin() {
    start({bind(navigatorProvider, std::static_pointer_cast<Navigator>(navigator)),
           bind(systemAppearanceProvider, std::static_pointer_cast<SystemAppearance>(appearance)),
           bind(callQuestionCardsProvider, std::make_shared<QList<CallQuestionEntry>>(calls))});
    kept.push_back(container->keep(forYouProvider));
    ASSERT_TRUE(runUntil([&] { return container->readState(forYouProvider).hasValue(); }));
    window = std::make_unique<QWidget>();
    window->resize(480, 900);
    ProviderScope::attach(window.get(), *container);
    AppTheme::light().applyTo(window.get());
    window->show();
    openSection();
  }
  void openSection(int height = 560) {
    section = new HomeForYouSection(*container, QMargins(0, 20, 0, 16), window.get());
    section->setGeometry(0, 0, 480, height);
    section->show();
    settle();
  }
  void TearDown() override {
    window.reset();
    settle();
    ForYouServiceFixture::TearDown();
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }
  void advance(int ms) {
    // In frames, so animations run their course.
    for (int left = ms; left > 0; left -= 16) {
      clock->advance(std::chrono::milliseconds(std::min(16, left)));
      QCoreApplication::processEvents();
    }
    settle();
  }
  QString counter() { return window->findChild<StyledText*>("home-for-you-counter")->text(); }
};

TEST_F(HomeForYouTest, TurnsEveryFiveSecondsWrapsToTheFirstAndStopsForGoodWhenTouched) {
  begin();
  EXPECT_EQ(counter(), "1 / 3");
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

  QTest::mousePress(section->stack(), Qt::LeftButton);
  QTest::mouseRelease(section->stack(), Qt::LeftButton);
  advance(12000);
  EXPECT_EQ(section->index(), 0);
  EXPECT_FALSE(section->turnArmed());
  EXPECT_TRUE(container->readState(homeDeckPlaceProvider).touched);
  // A new home screen remembers the touch.
  delete section;
  openSection();
  advance(6000);
  EXPECT_FALSE(section->turnArmed());
}

TEST_F(HomeForYouTest, ReducedMotionKeepsItStill) {
  appearance->set(ColorScheme::noPreference, false, false);
  begin();
  advance(6000);
  EXPECT_EQ(section->index(), 0);
  EXPECT_FALSE(section->turnArmed());
}

TEST_F(HomeForYouTest, TheRememberedCardStandsInFrontEvenWhenCardsBeforeItGo) {
  begin();
  advance(5600);
  advance(5600);
  ASSERT_EQ(section->index(), 2);
  delete section;
  home.setDeck(Json{{"cards", Json::array({card("b"), card("c")})}});
  await(container->read(forYouProvider)->refresh());
  openSection();
  EXPECT_EQ(section->index(), 1);
  EXPECT_EQ(counter(), "2 / 2");
  // Gone altogether: the remembered index, clamped to the list.
  delete section;
  home.setDeck(Json{{"cards", Json::array({card("x")})}});
  await(container->read(forYouProvider)->refresh());
  openSection();
  EXPECT_EQ(section->index(), 0);
}

TEST_F(HomeForYouTest, ACallQuestionInFrontIsNeverReported) {
  ForYouCard question;
  question.id = "q1";
  question.kind = "call_question";
  question.title = "Did they confirm the table?";
  question.status = ForYouStatus::needsYou;
  calls = {{question, "conv-9"}};
  begin();
  EXPECT_EQ(section->cards().size(), 4);
  advance(2000);
  drain();
  EXPECT_TRUE(home.seen().empty());
}

TEST_F(HomeForYouTest, BelowThreeHundredPixelsItKeepsThreeHundredAndScrolls) {
  begin();
  delete section;
  openSection(200);
  auto* scroll = section->findChild<QScrollArea*>();
  ASSERT_TRUE(scroll);
  EXPECT_GE(scroll->widget()->height(), HomeForYouSection::kMinHeight);
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

TEST_F(HomeForYouTest, TilesShowWhatTheirCardAsks) {
  begin();
  const auto tile = [&](Json json, bool pending = false, QSize size = {420, 420}) {
    auto* view = new HomeForYouCard(*container, *ForYouCard::tryParse(json), pending, std::nullopt,
                                    false, window.get());
    view->setGeometry(QRect(QPoint(0, 0), size));
    view->show();
    settle();
    return view;
  };
  // A pending send: no close button.
  auto* sending = tile(card("s"), true);
  EXPECT_FALSE(sending->findChild<QWidget*>(HomeForYouCard::closeKey("s")));
  delete sending;
  auto* plain = tile(card("p"));
  EXPECT_TRUE(plain->findChild<QWidget*>(HomeForYouCard::closeKey("p")));
  delete plain;

  // Drafted replies fill with what they need, even with rows.
  const ForYouCard drafts = *ForYouCard::tryParse(
      card("d", {{"kind", "reply_drafts"}, {"needs", {"a", "b"}}, {"rows", {{{"title", "Row"}}}}}));
  EXPECT_EQ(homeCardBody(drafts), HomeCardBody::headAndFill);
  EXPECT_EQ(homeCardFill(drafts), (HomeCardFill{"Needs from you: a; b", true}));

  // Three or more home rows hide the subtitle.
  auto* many = tile(card("m", {{"subtitle", "A subtitle"}, {"homeRows", 3}}));
  EXPECT_FALSE(many->findChild<QWidget*>("home-foryou-subtitle"));
  delete many;
  auto* few = tile(card("f", {{"subtitle", "A subtitle"}}));
  EXPECT_TRUE(few->findChild<QWidget*>("home-foryou-subtitle"));
  delete few;

  // A fill shorter than one line shows nothing.
  HomeFillText fill(QStringLiteral("Some text"), 14, 24.0 / 14, false, false, window.get());
  fill.show();
  fill.resize(300, 20);
  EXPECT_EQ(fill.shownLines(), 0);
  fill.resize(300, 60);
  EXPECT_EQ(fill.shownLines(), 2);
}

TEST_F(HomeForYouTest, Gallery) {
  home.setDeck(
      Json{{"cards", Json::array({card("a", {{"title", "Your flight to Goa leaves at 7:40"},
                                             {"subtitle", "IndiGo 6E 512 · Gate opens at 6:50"},
                                             {"chips", {"Travel", "Tomorrow"}}}),
                                  card("b"), card("c")})}});
  begin();
  shootBothThemes(*window, "home-for-you-stack", [] { settle(); });
}

}  // namespace
