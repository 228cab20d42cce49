// The apps screen and an app's page over the fake service: catalogue rows by state, search,
// waitlists, browser sign-ins that open only where the user is, the unknown app and a
// disconnect that asks first.
#include "features/apps/screens/apps_screen.h"

#include "apps_screen_fixture.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/state_views.h"
#include "features/apps/presentation/widgets/app_logo_badge.h"
#include "features/apps/screens/app_detail_screen.h"
#include "features/apps/screens/connector_rows.h"
#include "features/apps/sign_in/browser_sign_in_sheet.h"

namespace {

using Json = nlohmann::ordered_json;
using Tap = CatalogRowState::Tap;

// Its toolkit "x" is also the slug that listed() gives, so the two describe the same app.
CatalogApp catalogRow(CatalogKind kind) {
  return CatalogApp{.id = QStringLiteral("x"),
                    .name = QStringLiteral("X"),
                    .kind = kind,
                    .toolkit = QStringLiteral("x")};
}

struct RowCase {
  const char* name;
  CatalogKind kind;
  // Empty when the service does not list the app, which differs from listing it as not connected.
  std::optional<ConnectedApp> match;
  bool waitlisted;
  CatalogRowState expected;
};

// The accounts get only numbers as ids, since the row's text depends on how many there are.
ConnectedApp listed(bool connected, int accounts = 0) {
  ConnectedApp app{
      .slug = QStringLiteral("x"), .name = QStringLiteral("X"), .connected = connected};
  for (int i = 0; i < accounts; ++i) app.accounts.append(AccountRef{.id = QString::number(i)});
  return app;
}

// Some cases satisfy several conditions to fix which one wins. A built-in app stays active though
// it is unconnected and on the waitlist, a listed app offers "Connect" despite the waitlist, and a
// coming-soon app stays so even when the service says it is connected.
std::vector<RowCase> rowCases() {
  return {
      {"BuiltInIsAlwaysActive",
       CatalogKind::builtIn,
       listed(false),
       true,
       {"Active", std::nullopt, Tap::none}},
      {"ConnectedWithTwoAccounts",
       CatalogKind::composio,
       listed(true, 2),
       false,
       {"2 accounts", "Manage", Tap::open}},
      {"ConnectedWithOneAccount",
       CatalogKind::composio,
       listed(true, 1),
       false,
       {"Connected", "Manage", Tap::open}},
      {"ListedNotConnected",
       CatalogKind::composio,
       listed(false),
       true,
       {"Not connected", "Connect", Tap::open}},
      {"SelfLinkedConnected",
       CatalogKind::selfLinked,
       listed(true),
       false,
       {"Connected", "Manage", Tap::open}},
      {"UnlistedIsComingSoon",
       CatalogKind::composio,
       std::nullopt,
       false,
       {"Coming soon", "View", Tap::join}},
      {"UnlistedAfterJoining",
       CatalogKind::composio,
       std::nullopt,
       true,
       {"On the waitlist", std::nullopt, Tap::none}},
      {"ComingSoonEvenWhenListed",
       CatalogKind::comingSoon,
       listed(true),
       false,
       {"Coming soon", "View", Tap::join}},
  };
}

class CatalogRowStates : public ::testing::TestWithParam<RowCase> {};

TEST_P(CatalogRowStates, FollowTheFirstConditionThatHolds) {
  EXPECT_EQ(catalogRowState(catalogRow(GetParam().kind), GetParam().match, GetParam().waitlisted),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CatalogRowStates, ::testing::ValuesIn(rowCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A shipped picture wins over the app's logo link, which is then never fetched; an app the
// catalogue does not know fetches its link and shows its letter meanwhile.
TEST(AppLogos, TheCataloguePictureWinsAndItsLinkIsNeverFetched) {
  const QString link = QStringLiteral("https://logos.example/x.png");
  // The catalogue knows gmail and ships its picture, so the link given here must stay unused.
  AppLogoBadge gmail(
      ConnectedApp{.slug = QStringLiteral("gmail"), .name = QStringLiteral("Gmail"), .logo = link});
  AppLogoCircle other(ConnectedApp{.slug = QStringLiteral("linear"), .logo = link}, 26);
  gmail.show();
  other.show();
  EXPECT_TRUE(gmail.showsAsset());
  EXPECT_FALSE(gmail.fetchedLogo());
  EXPECT_FALSE(other.showsAsset());
  EXPECT_TRUE(other.fetchedLogo());
  // The link has been asked for but no picture has arrived, so asking and showing are checked
  // apart.
  EXPECT_FALSE(other.showsLogo());
  EXPECT_EQ(AppLogoView::letterOf(QString()), "?");
}

class AppsScreenTest : public AppsScreenFixture {
 protected:
  // Each app stands for one kind of row: gmail is not connected, slack has two accounts, and
  // linear is connected but not in the catalogue. They are set before the screens start, so the
  // first load finds them.
  void SetUp() override {
    apps.setApps(Json::array({
        {{"slug", "gmail"}, {"name", "Gmail"}, {"logo", ""}, {"connected", false}},
        {{"slug", "slack"},
         {"name", "Slack"},
         {"logo", ""},
         {"connected", true},
         {"account", "asha@acme.slack.com"},
         {"accounts", Json::array({{{"id", "a1"}}, {{"id", "a2"}}})}},
        {{"slug", "linear"}, {"name", "Linear"}, {"logo", ""}, {"connected", true}},
    }));
    startScreens();
  }
  // The place is set before the screen is shown because the sign-in sheet opens only where the
  // user is. Waiting for one section makes sure that the rows exist.
  AppsScreen* openApps() {
    navigator->where = QStringLiteral("/apps");
    auto* screen = show(new AppsScreen(*container));
    EXPECT_TRUE(runUntil([&] { return find(QStringLiteral("apps-section-communication")); }));
    return screen;
  }
  ConnectorRow* row(const QString& key) const { return find<ConnectorRow>(key); }
  QStringList sections() const {
    QStringList names;
    // Cards that a search has hidden remain in the window, so visibility is checked as well as the
    // name. The 13 characters cut off are "apps-section-", which turns "apps-section-music" into
    // "music".
    for (QWidget* card : window->findChildren<QWidget*>())
      if (card->objectName().startsWith(QLatin1String("apps-section-")) && card->isVisible())
        names << card->objectName().mid(13);
    return names;
  }
};

TEST_F(AppsScreenTest, ListsTheCatalogueByStateWithTheAppsItDoesNotKnow) {
  using namespace std::chrono_literals;
  openApps();
  EXPECT_EQ(row(AppsScreen::rowKey("gmail"))->status(), "Not connected");
  EXPECT_EQ(row(AppsScreen::rowKey("gmail"))->actionLabel(), "Connect");
  EXPECT_EQ(row(AppsScreen::rowKey("slack"))->status(), "2 accounts");
  EXPECT_NE(find(QStringLiteral("apps-also-connected")), nullptr);
  EXPECT_NE(find(QStringLiteral("app-linear")), nullptr);
  // A browser app has its own kind of row key and is offered without being in the service's list.
  EXPECT_EQ(row(BrowserAppRow::rowKey("swiggy"))->actionLabel(), "Connect");
  clock->advance(1s);
  shootBothThemes(QStringLiteral("apps-screen"));
  // Connect opens the app's page.
  QTest::mouseClick(row(AppsScreen::rowKey("gmail"))->actionPill(), Qt::LeftButton);
  EXPECT_EQ(navigator->pushed, QStringList{"/apps/gmail"});
}

TEST_F(AppsScreenTest, SearchKeepsWhatMatchesAndSaysWhenNothingDoes) {
  AppsScreen* screen = openApps();
  // The saved sign-ins may still arrive and draw the list again: wait for what is read.
  screen->setSearch(QStringLiteral("music"));
  ASSERT_TRUE(runUntil([&] { return sections() == QStringList{"music"}; }))
      << sections().join(',').toStdString();
  settleUi();
  // The search also applies to connected apps that the catalogue does not know.
  EXPECT_EQ(find(QStringLiteral("app-linear")), nullptr);
  EXPECT_EQ(find(QStringLiteral("apps-no-match")), nullptr);
  // The spaces around the term are dropped, as the quoted text in the message below shows.
  screen->setSearch(QStringLiteral("  zzz "));
  ASSERT_TRUE(runUntil([&] { return find(QStringLiteral("apps-no-match")) != nullptr; }));
  settleUi();
  EXPECT_TRUE(sections().isEmpty());
  EXPECT_EQ(find<StyledText>(QStringLiteral("apps-no-match"))->text(),
            QString::fromUtf8("No apps match “zzz”."));
  EXPECT_NE(find(QStringLiteral("apps-footer")), nullptr);
}

TEST_F(AppsScreenTest, ViewJoinsTheWaitlistAndTheRowSaysSo) {
  apps.setApps(Json::array());
  openApps();
  ConnectorRow* notion = row(AppsScreen::rowKey("notion"));
  ASSERT_NE(notion, nullptr);
  ASSERT_EQ(notion->actionLabel(), "View");
  QTest::mouseClick(notion->actionPill(), Qt::LeftButton);
  // The row is looked up again on each turn and not through the earlier pointer, since drawing the
  // list again may replace the widget.
  ASSERT_TRUE(
      runUntil([&] { return row(AppsScreen::rowKey("notion"))->status() == "On the waitlist"; }));
  EXPECT_EQ(apps.waitlisted(), std::vector<std::string>{"notion"});
  // Once joined, the row has no action and does not react to a tap, so the user cannot join twice
  // from it.
  EXPECT_EQ(row(AppsScreen::rowKey("notion"))->actionLabel(), std::nullopt);
  EXPECT_FALSE(row(AppsScreen::rowKey("notion"))->tappable());
  EXPECT_EQ(toastText(), "You're on the list. We'll tell you when Notion is ready.");
}

TEST_F(AppsScreenTest, ASignInThatNeedsTheUserOpensItsSheetOnlyWhileTheScreenIsOnTop) {
  using namespace std::chrono_literals;
  openApps();
  auto signIn = container->read(browserSignInProvider(QStringLiteral("swiggy")));
  // Only the navigator's place changes. The apps screen still exists underneath and must not open
  // the sheet from there.
  navigator->where = QStringLiteral("/apps/gmail");
  await(signIn->start(SignInMethod::phone, SignInStart{.phone = QStringLiteral("98765 43210")}));
  tasks.signInStage(tasks.latestSignIn(), "code", {{"cardId", "q1"}});
  // The sign-in is followed on the fake clock, so each round first waits in real time for an
  // answer and then moves the clock. Twelve rounds allow at most six seconds of fake time.
  for (int i = 0; i < 12 && signIn->state().step != SignInStep::needsCode; ++i) {
    runUntil([&] { return signIn->state().step == SignInStep::needsCode; }, 300);
    clock->advance(500ms);
  }
  ASSERT_EQ(signIn->state().step, SignInStep::needsCode);
  settleUi();
  EXPECT_EQ(window->findChild<BrowserSignInSheet*>(), nullptr);
  EXPECT_EQ(row(BrowserAppRow::rowKey("swiggy"))->status(),
            QString::fromUtf8("Connecting… · Browser"));

  // The same moment with the apps screen on top opens the sheet once.
  navigator->where = QStringLiteral("/apps");
  // A new card and a new stage give the screen a fresh reason to ask for the user, now that it is
  // on top.
  tasks.signInStage(tasks.latestSignIn(), "approval", {{"cardId", "q2"}});
  // The clock moves half a second at a time, each step given its turn of real time so the
  // service's answer can arrive (a clock moved on every turn runs far ahead of it under load).
  const auto sheetShown = [&] { return window->findChild<BrowserSignInSheet*>() != nullptr; };
  for (int i = 0; i < 40 && !sheetShown(); ++i) {
    runUntil(sheetShown, 300);
    clock->advance(500ms);
  }
  ASSERT_TRUE(sheetShown());
  // Several updates may have come in during the loop, and they must not have stacked a second
  // sheet.
  EXPECT_EQ(window->findChildren<BrowserSignInSheet*>().size(), 1);
  BrivoSheet* sheet = BrivoSheet::of(window->findChild<BrowserSignInSheet*>());
  ASSERT_NE(sheet, nullptr);
  QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
  clock->advance(400ms);
  settleUi();
  // Ends the sign-in, which is still waiting for approval, before the test is torn down.
  await(signIn->cancel());
}

class AppPageTest : public AppsScreenTest {
 protected:
  // Waits for the app list because the page cannot tell an unavailable app from one that is still
  // loading until then.
  AppDetailScreen* openPage(const QString& slug) {
    auto* page = show(new AppDetailScreen(*container, slug));
    EXPECT_TRUE(runUntil([&] { return !container->readState(appsProvider).isLoading(); }));
    settleUi();
    return page;
  }
};

TEST_F(AppPageTest, AnAppTheServiceDoesNotListIsNotAvailable) {
  openPage(QStringLiteral("nosuchapp"));
  auto* empty = find<EmptyView>(QStringLiteral("app-unavailable"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->titleText()->text(), "That app isn't available.");
}

TEST_F(AppPageTest, DisconnectAsksFirst) {
  using namespace std::chrono_literals;
  AppDetailScreen* page = openPage(QStringLiteral("slack"));
  // The account the service names for the app, in place of a bare "Connected".
  ASSERT_NE(find<StyledText>(QStringLiteral("app-one-account")), nullptr);
  EXPECT_EQ(find<StyledText>(QStringLiteral("app-one-account"))->text(), "asha@acme.slack.com");
  clock->advance(1s);
  shootBothThemes(QStringLiteral("app-page-connected"));
  tap(QStringLiteral("app-disconnect"));
  answer(false);
  // A "no" must leave the service untouched. The same button then asks again, so the first answer
  // is not remembered.
  EXPECT_EQ(service.count("DELETE", "/v1/apps/slack"), 0);
  tap(QStringLiteral("app-disconnect"));
  answer(true);
  ASSERT_TRUE(runUntil([&] { return service.count("DELETE", "/v1/apps/slack") == 1; }));
  // The label is looked up anew and checked for null each time, because the page may be rebuilding
  // itself when the condition runs.
  ASSERT_TRUE(runUntil([&] {
    return find<StyledText>(QStringLiteral("app-state")) &&
           find<StyledText>(QStringLiteral("app-state"))->text() == "Not connected";
  }));
  EXPECT_FALSE(page->busy());
  EXPECT_NE(find(QStringLiteral("app-connect")), nullptr);
}

TEST_F(AppPageTest, ConnectSendsTheUserToTheBrowserAndStaysUntilTheListSaysSo) {
  openPage(QStringLiteral("gmail"));
  tap(QStringLiteral("app-connect"));
  ASSERT_TRUE(runUntil([&] { return browser->launched.size() == 1; }));
  EXPECT_EQ(browser->launched[0].path(), "/_fake/consent");
  // The button becomes usable again after the browser opens, so a user who gave up on the consent
  // page can try once more.
  ASSERT_TRUE(runUntil([&] {
    return find<PillButton>(QStringLiteral("app-connect")) &&
           find<PillButton>(QStringLiteral("app-connect"))->isEnabled();
  }));
  // Opening the browser proves nothing about consent, so the state must not change yet.
  EXPECT_EQ(find<StyledText>(QStringLiteral("app-state"))->text(), "Not connected");
  // Back from the browser, the page follows the service.
  apps.markConnected("gmail");
  // The service is marked as connected before this move, because returning to the front is what
  // makes the page read the list again.
  lifecycle->move(AppLifecycleState::resumed);
  EXPECT_TRUE(runUntil([&] {
    return find<StyledText>(QStringLiteral("app-state")) &&
           find<StyledText>(QStringLiteral("app-state"))->text() == "Connected";
  }));
}

}  // namespace
