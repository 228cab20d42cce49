// The Discover screen over the fake service: tabs, search and the saved view, the events it
// reports, the linked idea, the try sheet, a chat started from it and sharing.
#include "features/discover/presentation/screens/discover_screen.h"

#include <QAbstractButton>
#include <QLabel>
#include <algorithm>

#include "../location/places_fixture.h"
#include "core/design/pills.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/icon_action.h"
#include "fake_apps_routes.h"
#include "fake_conversation_routes.h"
#include "fake_discover_routes.h"
#include "fake_platform.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/discover/presentation/widgets/discover_widgets.h"
#include "themed_shots.h"
#include "waiting_navigator.h"

namespace {

class DiscoverScreenTest : public PlacesFixture {
 protected:
  FakeDiscover discover;
  FakeApps apps;
  FakeEventFeed events{service};
  FakeConversations conversations{events};
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  WaitingNavigator pages;
  DiscoverScreen* screen = nullptr;

  DiscoverScreenTest() {
    discover.seedForLocalRuns();
    installDiscoverRoutes(service, discover);
    installConversationRoutes(service, conversations);
    // Gmail is listed but not connected; the calendar is connected.
    apps.setApps(
        FakeApps::Json::array({{{"slug", "gmail"}, {"name", "Gmail"}, {"connected", false}},
                               {{"slug", "googlecalendar"}, {"connected", true}}}));
    installAppsRoutes(service, apps);
  }
  void TearDown() override {
    pages.pop();
    PlacesFixture::TearDown();
  }

  void openScreen(std::optional<QString> idea = std::nullopt) {
    startSignedIn({bind(clipboardProvider, std::static_pointer_cast<Clipboard>(clipboard))});
    window->setProperty(kNavigatorProperty, QVariant::fromValue(static_cast<QObject*>(&pages)));
    screen = show(new DiscoverScreen(*container, std::move(idea)));
    ASSERT_TRUE(runUntil([&] { return !screen->shownIdeaIds().isEmpty(); }));
  }
  // The reports once `count` have come (each is a request of its own, sent on its own).
  std::vector<std::string> reportedOnceThere(size_t count) {
    runUntil([&] { return discover.events().size() >= count; });
    return reported();
  }
  std::vector<std::string> reported() {
    drainRequests();
    std::vector<std::string> kinds;
    for (const auto& event : discover.events()) {
      std::string kind = event.value("kind", "");
      if (event.contains("category")) kind += ":" + event["category"].get<std::string>();
      kinds.push_back(kind);
    }
    return kinds;
  }
  void type(const QString& text) {
    screen->setSearchText(text);
    settle();
  }
  bool tabsShown() const { return find("discover-tabs")->isVisibleTo(window.get()); }
  // Whether a widget of the name shows now (replaced views may linger until deleted).
  bool anyShown(const QString& name) const {
    for (const QWidget* w : window->findChildren<QWidget*>(name))
      if (w->isVisibleTo(window.get())) return true;
    return false;
  }
  bool shows(const QString& text) {
    for (const auto* label : window->findChildren<StyledText*>())
      if (label->text() == text && label->isVisibleTo(window.get())) return true;
    return false;
  }
};

TEST_F(DiscoverScreenTest, SearchReportsOnceInTheScreensLifeAndTabTapsEveryTime) {
  openScreen();
  click(find("discover-search"));
  EXPECT_TRUE(tabsShown());
  type("tr");
  EXPECT_FALSE(tabsShown());
  EXPECT_EQ(screen->shownIdeaIds(), (QStringList{"trip-plan"}));
  type("tra ");
  // Closing the search clears it and brings the tabs back; a new search is not reported again.
  click(find("discover-search"));
  EXPECT_TRUE(tabsShown());
  EXPECT_EQ(screen->shownIdeaIds().size(), 6);
  type("money parents");
  EXPECT_EQ(screen->shownIdeaIds(), (QStringList{"bill-watch", "parents-call", "save-money"}));
  click(find("discover-search"));
  click(shown(DiscoverTabBar::tabKey("Money")));
  click(shown(DiscoverTabBar::tabKey("Money")));
  EXPECT_EQ(screen->shownIdeaIds(), (QStringList{"bill-watch", "save-money"}));
  EXPECT_EQ(reportedOnceThere(4),
            (std::vector<std::string>{"open", "search", "category:Money", "category:Money"}));
}

TEST_F(DiscoverScreenTest, ThePickTheSavedViewAndTheEmptyViews) {
  discover.setSaved({"no-such-idea"});
  openScreen();
  // The pick is the first For You card's only.
  auto* first = shown(DiscoverIdeaCard::keyFor("inbox-zero"));
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->findChild<QWidget*>("discover-picked"));
  int picked = 0;
  for (const QWidget* w : window->findChildren<QWidget*>("discover-picked"))
    picked += w->isVisibleTo(window.get());
  EXPECT_EQ(picked, 1);
  type("inbox");
  EXPECT_FALSE(anyShown("discover-picked"));
  click(find("discover-search"));

  // A saved id without an idea: counted in the header, yet nothing saved shows.
  auto* saved = find<IconAction>("discover-saved");
  EXPECT_EQ(saved->toolTip(), "Saved ideas, 1 saved");
  // Its mark is in ink, and in the primary colour while the saved view is on.
  const AppPalette palette = AppPalette::of(saved);
  EXPECT_EQ(saved->currentColor(), palette.ink);
  click(saved);
  settle();
  EXPECT_TRUE(shows(DiscoverScreen::kNothingSaved));
  EXPECT_FALSE(tabsShown());
  EXPECT_EQ(find<IconAction>("discover-saved")->toolTip(), "Back to Discover feed");
  EXPECT_EQ(saved->currentColor(), palette.primary);
  click(saved);

  type("zzz");
  EXPECT_TRUE(shows("No ideas match that yet"));
  EXPECT_TRUE(anyShown("discover-ask-instead"));
  click(find("discover-search"));
  click(shown(DiscoverTabBar::tabKey("Health & Wellness")));
  EXPECT_EQ(screen->shownIdeaIds(), (QStringList{"walk-more"}));
  discover.setFeed(
      FakeDiscover::Json{{"categories", {"Empty"}}, {"ideas", FakeDiscover::Json::array()}});
  click(find("discover-refresh"));
  click(shown(DiscoverTabBar::tabKey("Empty")));
  settle();
  EXPECT_TRUE(shows("Nothing here yet"));
  EXPECT_FALSE(anyShown("discover-ask-instead"));
}

TEST_F(DiscoverScreenTest, ALinkedIdeaOpensOnceAndClosingTheSheetSendsOnlyTry) {
  openScreen("trip-plan");
  ASSERT_TRUE(runUntil([&] { return sheet() != nullptr; }));
  EXPECT_TRUE(sheet()->findChild<QWidget*>("discover-try-once"));
  // A trip can only be planned now; its calendar is connected, so nothing is missing.
  EXPECT_FALSE(sheet()->findChild<QWidget*>("discover-try-routine"));
  EXPECT_FALSE(sheet()->findChild<QWidget*>("discover-try-set-up"));
  click(sheet()->closeButton());
  finishMotion();
  ASSERT_FALSE(sheet());
  click(find("discover-refresh"));
  drainRequests();
  settle();
  EXPECT_FALSE(sheet());
  EXPECT_EQ(reportedOnceThere(2), (std::vector<std::string>{"open", "try"}));
  EXPECT_TRUE(pages.pushed.isEmpty());
}

TEST_F(DiscoverScreenTest, DoThisNowStartsAChatAndTheFeedLoadsAgainOnceItIsClosed) {
  openScreen();
  click(shown(DiscoverIdeaCard::tryKey("inbox-zero")));
  ASSERT_TRUE(runUntil([&] { return sheet() != nullptr; }));
  click(sheet()->findChild<QWidget*>("discover-try-once"));
  ASSERT_TRUE(runUntil([&] { return !pages.pushed.isEmpty(); }));
  ASSERT_EQ(service.count("POST", "/v1/chat"), 1);
  const auto chat =
      nlohmann::ordered_json::parse(service.requestsTo("POST", "/v1/chat").front().body);
  EXPECT_EQ(chat.value("text", ""),
            "Every morning, sort my new mail and draft replies to the important ones.");
  EXPECT_TRUE(pages.pushed.front().startsWith("/c/"));
  const int fetched = service.count("GET", "/v1/discover");
  drainRequests();
  EXPECT_EQ(service.count("GET", "/v1/discover"), fetched);
  pages.pop();
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/discover") == fetched + 1; }));
  // The reports go out on their own, each a request of its own: they may arrive after the feed,
  // and in another order than they were made.
  ASSERT_TRUE(runUntil([&] { return reported().size() >= 3; }));
  std::vector<std::string> got = reported();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"once", "open", "try"}));
}

TEST_F(DiscoverScreenTest, WithoutAShareSheetTheTextGoesToTheClipboard) {
  openScreen();
  click(shown(DiscoverIdeaCard::shareKey("trip-plan")));
  ASSERT_TRUE(runUntil([&] { return clipboard->content.has_value(); }));
  EXPECT_EQ(*clipboard->content,
            QString::fromUtf8("Look what Brivo can do! ✨\n\nPlan a weekend away — Find trains, a "
                              "stay and a plan for two days somewhere new.\n\n"
                              "https://brivo.example/ideas/trip-plan"));
  ASSERT_TRUE(runUntil([] { return BrivoToast::current() != nullptr; }));
  EXPECT_EQ(BrivoToast::current()->text(), "Copied");
  EXPECT_EQ(reportedOnceThere(2), (std::vector<std::string>{"open", "share"}));
}

TEST_F(DiscoverScreenTest, Gallery) {
  discover.setSaved({"bill-watch"});
  openScreen();
  shootBothThemes(*window, "discover-feed", [] { settle(); });
  // Wait for the apps, so the sheet names the missing Gmail.
  ASSERT_TRUE(runUntil([&] { return container->readState(appsProvider).hasValue(); }));
  click(shown(DiscoverIdeaCard::tryKey("bill-watch")));
  ASSERT_TRUE(runUntil([&] { return sheet() != nullptr; }));
  auto* setUp = sheet()->findChild<QLabel*>("discover-try-set-up");
  ASSERT_TRUE(setUp);
  EXPECT_TRUE(setUp->text().startsWith("Works best with Gmail. "));
  // Only a routine or an intent: the routine pill is the filled one.
  EXPECT_TRUE(qobject_cast<InkPill*>(sheet()->findChild<QWidget*>("discover-try-routine")));
  EXPECT_TRUE(qobject_cast<OutlinePill*>(sheet()->findChild<QWidget*>("discover-try-intent")));
  shootBothThemes(*window, "discover-try-sheet", [this] { finishMotion(); });
}

}  // namespace
