/*
 * Drives an AppRouter with go, push, pop, back, remove and refresh, and checks the location, the
 * page stack, the screen on top and the widget each navigator shows. Tests on the fixture share
 * its inputs, screens, shell and savedInvites, and set inputs or screens before the call that has
 * to see them. The table suite opens one location per row; the later tests lead one router through
 * a sequence, so their steps depend on the order. Tests that need other bindings build a router of
 * their own. A page's widget is deleted late, so a QPointer to it is checked for null after
 * flushDeletes().
 */
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include "app/router/router_providers.h"
#include "core/design/pills.h"
#include "core/navigation/app_routes.h"
#include "core/utils/log.h"
#include "router_fixture.h"

namespace {

// One row is a location and what must be on top once it is open. The rows are filled by position,
// so one that sets fullscreenDialog has to give args before it; rows without arguments leave both
// at their defaults.
struct RouteCase {
  const char* location;
  const char* screen;
  NavigatorId navigator;
  PageKind kind;
  // The route's pattern, not the location: /mail/m1 is reported as /mail/:id, so the ids stay out
  // of the name.
  const char* name;
  ScreenArgs args = {};
  bool fullscreenDialog = false;
};

// GoogleTest prints a failing row through this; without it the row would show as raw bytes.
std::ostream& operator<<(std::ostream& os, const RouteCase& c) { return os << c.location; }

class RouteTableTest : public RouterFixture, public ::testing::WithParamInterface<RouteCase> {};

// Rows other than the three named below keep the fixture's inputs, under which the guard lets the
// location stand.
TEST_P(RouteTableTest, ShowsTheRoutesScreen) {
  const RouteCase& c = GetParam();
  // Standard pages belong to states the guard would otherwise leave at once.
  inputs = std::string_view(c.location) == "/login" ? RedirectInputs{}
           : std::string_view(c.location) == "/waitlist"
               ? RedirectInputs{.signedIn = true, .access = AccessValue::heldBack}
           : std::string_view(c.location) == "/onboarding"
               ? RedirectInputs{.signedIn = true, .access = AccessValue::active}
               : inputs;
  // The inputs have to be set by now, because the guard reads them while go runs.
  router().go(c.location);
  // Stops a row that was redirected, since the checks below would then describe some other route.
  // The query has to survive too: /c/42?at=start stays as it was asked for.
  ASSERT_EQ(router().location(), c.location);
  EXPECT_EQ(screenOnTop(), c.screen);
  EXPECT_EQ(argsOnTop(), c.args);
  const auto top = router().pages().back();
  EXPECT_EQ(top.navigator, c.navigator);
  EXPECT_EQ(top.kind, c.kind);
  EXPECT_EQ(top.name, c.name);
  EXPECT_EQ(top.fullscreenDialog, c.fullscreenDialog);
}

using N = NavigatorId;
using K = PageKind;

// Neighbouring rows pin how a location is read. On /c/42, at=start sets startAtTop and at=end
// leaves it false, while /feed hands its at on as text. The path is split before it is decoded, so
// /c/a%2Fb has the one id a/b, and a + in a query value becomes a space. The two browser rows are
// the full-screen dialogs, and both sit on the root navigator, above the shell.
INSTANTIATE_TEST_SUITE_P(
    AppRoutes, RouteTableTest,
    ::testing::Values(
        RouteCase{"/login", "LoginScreen", N::root, K::standard, "/login"},
        RouteCase{"/waitlist", "WaitlistScreen", N::root, K::standard, "/waitlist"},
        RouteCase{"/onboarding", "OnboardingScreen", N::root, K::standard, "/onboarding"},
        RouteCase{"/mail/m1?mailbox=a%40b.c",
                  "MailScreen",
                  N::root,
                  K::pushed,
                  "/mail/:id",
                  {.id = "m1", .mailbox = "a@b.c"}},
        RouteCase{"/mail/m1", "MailScreen", N::root, K::pushed, "/mail/:id", {.id = "m1"}},
        RouteCase{"/", "ThreadScreen", N::shell, K::noTransition, "/"},
        RouteCase{"/c/42", "ThreadScreen", N::shell, K::noTransition, "/c/:id", {.id = "42"}},
        RouteCase{"/c/42?at=start",
                  "ThreadScreen",
                  N::shell,
                  K::noTransition,
                  "/c/:id",
                  {.id = "42", .startAtTop = true}},
        RouteCase{
            "/c/42?at=end", "ThreadScreen", N::shell, K::noTransition, "/c/:id", {.id = "42"}},
        RouteCase{"/c/a%2Fb", "ThreadScreen", N::shell, K::noTransition, "/c/:id", {.id = "a/b"}},
        RouteCase{"/c/42/browser",
                  "LiveBrowserScreen",
                  N::root,
                  K::pushed,
                  "/c/:id/browser",
                  {.id = "42"},
                  true},
        RouteCase{"/chats", "ConversationsScreen", N::shell, K::noTransition, "/chats"},
        RouteCase{"/apps", "AppsScreen", N::shell, K::noTransition, "/apps"},
        RouteCase{"/apps/whatsapp", "WhatsAppLinkScreen", N::shell, K::pushed, "/apps/whatsapp"},
        RouteCase{"/apps/whatsapp/chats", "WhatsAppChatsScreen", N::shell, K::pushed,
                  "/apps/whatsapp/chats"},
        RouteCase{"/apps/whatsapp/new", "WhatsAppNewChatsScreen", N::shell, K::pushed,
                  "/apps/whatsapp/new"},
        RouteCase{
            "/apps/gmail", "AppDetailScreen", N::shell, K::pushed, "/apps/:slug", {.id = "gmail"}},
        RouteCase{"/memory", "MemoryScreen", N::shell, K::noTransition, "/memory"},
        RouteCase{"/routines", "RoutinesScreen", N::shell, K::noTransition, "/routines"},
        RouteCase{"/rules", "RulesScreen", N::shell, K::noTransition, "/rules"},
        RouteCase{"/passwords", "PasswordsScreen", N::shell, K::noTransition, "/passwords"},
        RouteCase{"/sign-ins", "SavedSessionsScreen", N::shell, K::noTransition, "/sign-ins"},
        RouteCase{"/intents", "IntentsScreen", N::shell, K::noTransition, "/intents"},
        RouteCase{"/intents/new?outcome=Book+a+table",
                  "NewIntentScreen",
                  N::shell,
                  K::noTransition,
                  "/intents/new",
                  {.outcome = "Book a table"}},
        RouteCase{"/intents/new", "NewIntentScreen", N::shell, K::noTransition, "/intents/new"},
        RouteCase{"/intents/i1",
                  "IntentDetailScreen",
                  N::shell,
                  K::noTransition,
                  "/intents/:id",
                  {.id = "i1"}},
        RouteCase{"/intents/i1/browser",
                  "LiveBrowserScreen",
                  N::root,
                  K::pushed,
                  "/intents/:id/browser",
                  {.id = "i1"},
                  true},
        RouteCase{"/connectors", "AppsScreen", N::shell, K::noTransition, "/connectors"},
        RouteCase{"/calls", "CallsScreen", N::shell, K::noTransition, "/calls"},
        RouteCase{"/calls/settings", "CallSettingsScreen", N::shell, K::pushed, "/calls/settings"},
        RouteCase{"/calls/c9", "CallDetailScreen", N::shell, K::pushed, "/calls/:id", {.id = "c9"}},
        RouteCase{"/day-map", "DayMapScreen", N::shell, K::noTransition, "/day-map"},
        RouteCase{"/feed", "ForYouScreen", N::shell, K::noTransition, "/feed"},
        RouteCase{"/feed?card=x+y&at=now",
                  "ForYouScreen",
                  N::shell,
                  K::noTransition,
                  "/feed",
                  {.card = "x y", .at = "now"}},
        RouteCase{"/places", "PlacesScreen", N::shell, K::noTransition, "/places"},
        RouteCase{"/connections", "ConnectionsScreen", N::shell, K::noTransition, "/connections"},
        RouteCase{"/connections/new", "ConnectionFormScreen", N::shell, K::pushed,
                  "/connections/new"},
        RouteCase{"/connections/p1",
                  "ConnectionDetailScreen",
                  N::shell,
                  K::pushed,
                  "/connections/:id",
                  {.id = "p1"}},
        RouteCase{"/connections/p1/edit",
                  "ConnectionFormScreen",
                  N::shell,
                  K::pushed,
                  "/connections/:id/edit",
                  {.id = "p1"}},
        RouteCase{"/discover?idea=i9",
                  "DiscoverScreen",
                  N::shell,
                  K::noTransition,
                  "/discover",
                  {.idea = "i9"}},
        RouteCase{"/wallet", "WalletScreen", N::shell, K::noTransition, "/wallet"},
        RouteCase{"/inputs", "InputsScreen", N::shell, K::noTransition, "/inputs"},
        RouteCase{"/inputs/world/food",
                  "WorldAreaScreen",
                  N::shell,
                  K::pushed,
                  "/inputs/world/:area",
                  {.id = "food"}},
        RouteCase{"/notifications", "NotificationsScreen", N::shell, K::noTransition,
                  "/notifications"},
        RouteCase{"/invite", "InviteScreen", N::shell, K::noTransition, "/invite"}));

// Each builder has to encode its argument so that the router reads back the very same text. An
// unencoded / would split an id into two segments, a # would cut off the rest as a fragment, an &
// would end a query value early, and a bare + would come back as a space.
TEST_F(RouterFixture, BuilderPathsLeadBackToTheirArguments) {
  const QString odd = QString::fromUtf8("a/b c+d?e#f&g=é");
  struct Case {
    QString location;
    const char* screen;
    ScreenArgs args;
  };
  // The second argument of thread has to arrive as startAtTop. Builders that differ in the path
  // but share a screen, such as browser and intentBrowser, are told apart by the table suite's
  // names, not here.
  const Case cases[] = {
      {AppRoutes::thread(odd, true), "ThreadScreen", {.id = odd, .startAtTop = true}},
      {AppRoutes::browser(odd), "LiveBrowserScreen", {.id = odd}},
      {AppRoutes::connection(odd), "ConnectionDetailScreen", {.id = odd}},
      {AppRoutes::editConnection(odd), "ConnectionFormScreen", {.id = odd}},
      {AppRoutes::call(odd), "CallDetailScreen", {.id = odd}},
      {AppRoutes::feedCard(odd), "ForYouScreen", {.card = odd}},
      {AppRoutes::discoverIdea(odd), "DiscoverScreen", {.idea = odd}},
      {AppRoutes::worldArea(odd), "WorldAreaScreen", {.id = odd}},
      {AppRoutes::intent(odd), "IntentDetailScreen", {.id = odd}},
      {AppRoutes::intentBrowser(odd), "LiveBrowserScreen", {.id = odd}},
      {AppRoutes::newIntentWith(odd), "NewIntentScreen", {.outcome = odd}},
      {AppRoutes::app(odd), "AppDetailScreen", {.id = odd}},
  };
  // One router takes all the cases in turn, so the location is added to each message to tell which
  // builder failed.
  for (const auto& c : cases) {
    router().go(c.location);
    EXPECT_EQ(screenOnTop(), c.screen) << c.location.toStdString();
    EXPECT_EQ(argsOnTop(), c.args) << c.location.toStdString();
  }
}

// These paths also fit a sibling with a parameter: /apps/whatsapp fits /apps/:slug with whatsapp
// as the slug. If the parameter route were matched first, the detail screen would open for an item
// of that name.
TEST_F(RouterFixture, LiteralChildrenWinOverParameterRoutes) {
  router().go("/apps/whatsapp");
  EXPECT_EQ(screenOnTop(), "WhatsAppLinkScreen");
  router().go("/intents/new");
  EXPECT_EQ(screenOnTop(), "NewIntentScreen");
  router().go("/calls/settings");
  EXPECT_EQ(screenOnTop(), "CallSettingsScreen");
  router().go("/connections/new");
  EXPECT_EQ(screenOnTop(), "ConnectionFormScreen");
  // The form also serves /connections/:id/edit, so the screen's name is not enough: an id here
  // would mean that "new" had been taken for a connection.
  EXPECT_EQ(argsOnTop().id, std::nullopt);
}

// The location becomes the target's own, not the alias, so whatever reads it afterwards sees
// /memory and never /settings.
TEST_F(RouterFixture, RedirectRoutesShowTheirTarget) {
  router().go("/settings");
  EXPECT_EQ(router().location(), "/memory");
  EXPECT_EQ(screenOnTop(), "MemoryScreen");
  router().go("/me");
  EXPECT_EQ(router().location(), "/inputs");
  EXPECT_EQ(screenOnTop(), "InputsScreen");
}

TEST_F(RouterFixture, UnknownLocationsShowTheErrorPage) {
  // Each entry fails in its own way: /c has no id, /c/1/2 has a segment too many, /c//browser has
  // an empty id, /me/x goes on past a redirect route, and c/1 lacks the leading slash. The two
  // with a host must not match on their path, although /c/1 alone would.
  for (const char* location : {"/nowhere", "/c", "/c/1/2", "/c//browser", "/me/x",
                               "https://example.com/c/1", "//example.com/c/1", "c/1"}) {
    router().go(location);
    EXPECT_EQ(screenOnTop(), "router-error") << location;
    // The error page replaces the whole stack, so there is nothing below it to pop to and its
    // button has to lead home.
    EXPECT_EQ(router().pages().size(), 1u) << location;
  }
  auto* home = router().currentScreen()->findChild<InkPill*>("router-error-home");
  // The click below needs a real widget, so the test stops here if the button is not found.
  ASSERT_NE(home, nullptr);
  QTest::mouseClick(home, Qt::LeftButton);
  EXPECT_EQ(router().location(), "/");
  EXPECT_EQ(screenOnTop(), "ThreadScreen");
}

TEST_F(RouterFixture, StartsAtHome) {
  EXPECT_EQ(router().location(), "/");
  // Home and a conversation show the same ThreadScreen and differ by key: new-chat here, thread-42
  // for /c/42.
  EXPECT_EQ(keys(), QStringList{"new-chat"});
}

// Opening a nested location with go also builds the pages of its parents, so pop walks up the path
// one level at a time even though the user never visited those levels.
TEST_F(RouterFixture, NestedRoutesStackTheirParentsPages) {
  router().go("/apps/whatsapp/chats");
  EXPECT_EQ(keys(), (QStringList{"/apps", "/apps/whatsapp", "/apps/whatsapp/chats"}));
  router().pop();
  EXPECT_EQ(router().location(), "/apps/whatsapp");
  EXPECT_EQ(screenOnTop(), "WhatsAppLinkScreen");
  router().pop();
  EXPECT_EQ(router().location(), "/apps");
  EXPECT_FALSE(router().canPop());
  // With one page left, pop does nothing: the stack never becomes empty.
  router().pop();
  EXPECT_EQ(router().location(), "/apps");
}

// There are two stacks of widgets. The shell is itself one widget in the root navigator and holds
// the shell navigator, so a root page covers the shell with everything in it, while a shell page
// changes only what is inside.
TEST_F(RouterFixture, RootPagesShowAboveTheShell) {
  router().go("/c/42");
  QWidget* thread = router().currentScreen();
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(router().rootNavigator()->currentWidget(), shell.data());
  EXPECT_EQ(router().shellNavigator()->currentWidget(), thread);

  router().go("/c/42/browser");
  EXPECT_EQ(keys(), (QStringList{"thread-42", "/c/42/browser"}));
  // The conversation page is kept, now standing for its own part of the path.
  EXPECT_EQ(router().pages().front().screen, thread);
  // The navigators hold the page's widget, not its screen, so the widget is what is compared with
  // currentWidget().
  const auto browser = router().pages().back();
  EXPECT_EQ(router().rootNavigator()->currentWidget(), browser.widget);
  // The shell navigator still has the conversation current underneath, so popping the browser
  // shows it again as it was.
  EXPECT_EQ(router().shellNavigator()->currentWidget(), thread);

  router().pop();
  EXPECT_EQ(router().location(), "/c/42");
  EXPECT_EQ(router().rootNavigator()->currentWidget(), shell.data());
}

TEST_F(RouterFixture, TheShellComesAndGoesWithItsPages) {
  router().go("/chats");
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->path, "/chats");
  EXPECT_TRUE(shell->showMenu);
  router().go("/apps/gmail");
  EXPECT_EQ(shell->path, "/apps/gmail");
  EXPECT_FALSE(shell->showMenu);
  router().go("/c/1?at=start");
  // The shell is given the path without its query.
  EXPECT_EQ(shell->path, "/c/1");
  // A conversation has no menu although it is a page without transition like /chats, so the page's
  // kind alone does not settle showMenu.
  EXPECT_FALSE(shell->showMenu);
  router().go("/inputs/world/food");
  EXPECT_FALSE(shell->showMenu);
  router().go("/inputs");
  EXPECT_TRUE(shell->showMenu);

  // Changing the inputs moves nothing until refresh runs the guard. Login is a root page, so no
  // shell page is left and the shell goes with them.
  inputs = {};
  router().refresh();
  EXPECT_EQ(screenOnTop(), "LoginScreen");
  // The shell is deleted later, not on the spot, so its pointer turns null once the pending
  // deletes have run.
  flushDeletes();
  EXPECT_EQ(shell, nullptr);
  EXPECT_EQ(router().shellNavigator(), nullptr);
}

TEST_F(RouterFixture, PushAddsOnePageAndPopUncoversTheOneBelow) {
  router().go("/calls");
  // Kept as a plain pointer because this page has to outlive all the pushes; the mail page below
  // is watched by a QPointer because it has to be deleted.
  QWidget* calls = router().currentScreen();
  router().push("/calls/c1");
  EXPECT_EQ(router().location(), "/calls/c1");
  EXPECT_EQ(router().pages().size(), 2u);
  EXPECT_EQ(router().shellNavigator()->currentWidget(), router().pages().back().widget);

  // A pushed page never stands in for its parents: only the page itself goes on top.
  router().push("/apps/whatsapp/chats");
  // With go the same location would have made three pages by itself; push adds one, so the count
  // goes from two to three.
  EXPECT_EQ(router().pages().size(), 3u);
  router().push("/mail/m1");
  // The mail page belongs to the root navigator, so it covers the shell and the two pages pushed
  // there before it.
  EXPECT_EQ(router().rootNavigator()->currentWidget(), router().pages().back().widget);

  QPointer<QWidget> mail = router().currentScreen();
  router().pop();
  router().pop();
  router().pop();
  EXPECT_EQ(router().location(), "/calls");
  EXPECT_EQ(router().currentScreen(), calls);
  EXPECT_EQ(router().shellNavigator()->currentWidget(), calls);
  flushDeletes();
  EXPECT_EQ(mail, nullptr);
}

// Pushing a location that is already open makes a new page instead of reusing the old one. All
// three show conversation 1, so something has to be added to the pushed keys after thread-1 to
// keep them apart; equal keys would let one page stand in for another.
TEST_F(RouterFixture, EveryPushIsAPageOfItsOwn) {
  router().go("/c/1");
  router().push("/c/1");
  router().push("/c/1");
  const auto pages = router().pages();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_NE(pages[0].widget, pages[1].widget);
  EXPECT_NE(pages[1].key, pages[2].key);
  EXPECT_TRUE(pages[1].key.startsWith("thread-1"));
}

// A waited push completes once its page is popped or replaced, not before.
TEST_F(RouterFixture, AWaitedPushCompletesWhenItsPageLeaves) {
  // The waiting coroutine may resume through the event loop, so both the pending deletes and the
  // events have to run before its flag is read.
  const auto settle = [] {
    flushDeletes();
    QCoreApplication::processEvents();
  };
  router().go("/chats");
  bool popped = false;
  // The location is taken by value because the coroutine still needs it after the caller's
  // temporary is gone. The flag is a reference and this is reached through the lambda, so both
  // have to outlive the wait.
  const auto waitFor = [this](QString location, bool& done) -> QCoro::Task<> {
    co_await router().pushAndWait(location);
    done = true;
  };
  // The task starts at once and runs up to its co_await, so the page is already on the stack when
  // the next line pushes over it.
  QCoro::Task<> first = waitFor("/calls/c1", popped);
  router().push("/memory");  // another page on top: the waited one is still there
  router().pop();
  settle();
  EXPECT_FALSE(popped);
  EXPECT_EQ(router().location(), "/calls/c1");
  router().pop();
  settle();
  EXPECT_TRUE(popped);

  bool replaced = false;
  QCoro::Task<> second = waitFor("/calls/c2", replaced);
  // Nothing is popped here: go replaces the stack, and the waiting push still has to complete, or
  // its caller would hang for good.
  router().go("/");
  settle();
  EXPECT_TRUE(replaced);
}

// A page may leave from wherever it stands: one under the top goes without the top moving or being
// reported again, and a push waiting for it completes; the top itself goes as a pop would.
TEST_F(RouterFixture, APageRemovedFromUnderTheTopLeavesTheTopOnScreen) {
  const auto settle = [] {
    flushDeletes();
    QCoreApplication::processEvents();
  };
  router().go("/chats");
  bool left = false;
  const auto waitFor = [this](QString location, bool& done) -> QCoro::Task<> {
    co_await router().pushAndWait(location);
    done = true;
  };
  QCoro::Task<> waited = waitFor("/calls/c1", left);
  QPointer<QWidget> under = router().currentScreen();
  router().push("/memory");
  QWidget* top = router().currentScreen();
  // The spies start after the pushes, so anything they record comes from remove.
  QSignalSpy views(&router(), &AppRouter::screenViewed);
  QSignalSpy locations(&router(), &AppRouter::locationChanged);

  // Asked by a widget inside the page, as a screen's own part would.
  auto* inside = new QWidget(under);
  router().remove(inside);
  settle();
  EXPECT_TRUE(left);
  EXPECT_EQ(under, nullptr);
  ASSERT_EQ(router().pages().size(), 2u);
  EXPECT_EQ(router().pages().front().location, "/chats");
  EXPECT_EQ(router().location(), "/memory");
  EXPECT_EQ(router().currentScreen(), top);
  // Neither the screen nor the location on top changed, so a report here would count the same view
  // twice.
  EXPECT_TRUE(views.isEmpty());
  EXPECT_TRUE(locations.isEmpty());

  // A widget on no page, and the only page left, stay where they are.
  QWidget stray;
  router().remove(&stray);
  EXPECT_EQ(router().pages().size(), 2u);
  // The top is removed as by pop, which uncovers /chats; the next remove finds a single page and
  // leaves it.
  router().remove(top);
  EXPECT_EQ(router().location(), "/chats");
  router().remove(router().currentScreen());
  EXPECT_EQ(router().location(), "/chats");
  EXPECT_EQ(router().pages().size(), 1u);
}

// With a page below, back pops; with a single page it goes to its argument, or to / when none is
// given. Here two pages become /chats, then back("/memory") opens /memory, then back() opens /.
TEST_F(RouterFixture, BackPopsOrGoesToTheFallback) {
  router().go("/chats");
  router().push("/calls/c1");
  router().back();
  EXPECT_EQ(router().location(), "/chats");
  router().back("/memory");
  EXPECT_EQ(router().location(), "/memory");
  router().back();
  EXPECT_EQ(router().location(), "/");
}

TEST_F(RouterFixture, PageKeysDecideWhichPagesAreKept) {
  QWidget* home = router().currentScreen();
  router().go("/c/1");
  QPointer<QWidget> first = router().currentScreen();
  router().go("/c/2");
  QWidget* second = router().currentScreen();
  // Compared before the pending deletes run, while both widgets exist: once the first is freed, a
  // new widget could get the same address.
  EXPECT_NE(second, first.data());
  EXPECT_EQ(keys(), QStringList{"thread-2"});
  flushDeletes();
  EXPECT_EQ(first, nullptr);

  router().go("/");
  QWidget* home2 = router().currentScreen();
  router().go("/");
  // Both visits have the key new-chat, so the page and its widget are kept. Conversations 1 and 2
  // above share a route but not a key, so there the page was replaced.
  EXPECT_EQ(router().currentScreen(), home2);
  EXPECT_EQ(keys(), QStringList{"new-chat"});
  (void)home;

  router().go("/intents/i1");
  EXPECT_EQ(keys(), (QStringList{"/intents", "intent-i1"}));
}

TEST_F(RouterFixture, AKeptPageTakesNewArgumentsInPlaceOrIsRebuilt) {
  router().go("/feed?card=a");
  auto* feed = dynamic_cast<InPlaceScreen*>(router().currentScreen());
  // The calls below go through this pointer, so the screen has to be one that takes new arguments
  // in place.
  ASSERT_NE(feed, nullptr);
  router().go("/feed?card=b&at=1");
  EXPECT_EQ(router().currentScreen(), feed);
  // The key is the same and the arguments differ, so the widget stays and is updated once. Opening
  // the same location again changes nothing and must not count as a second update.
  EXPECT_EQ(feed->updates, 1);
  EXPECT_EQ(feed->args().card, "b");
  EXPECT_EQ(feed->args().at, "1");
  router().go("/feed?card=b&at=1");
  EXPECT_EQ(feed->updates, 1);

  // A screen that cannot take new arguments is built again on the same page.
  router().go("/c/7");
  QPointer<QWidget> thread = router().currentScreen();
  router().go("/c/7?at=start");
  // The key does not include the query, so this is still the same page; its screen is what was
  // replaced.
  EXPECT_EQ(keys(), QStringList{"thread-7"});
  EXPECT_TRUE(argsOnTop().startAtTop);
  flushDeletes();
  EXPECT_EQ(thread, nullptr);
}

TEST_F(RouterFixture, RefreshRunsTheGuardAgainOnTheCurrentLocation) {
  inputs = {};
  // Called for its effect: the first call makes the router, which then starts from the signed-out
  // inputs.
  router();
  EXPECT_EQ(router().location(), "/login");

  // Signed in, the access still on its way: the login screen waits.
  inputs = {.signedIn = true, .accessLoading = true};
  router().refresh();
  EXPECT_EQ(router().location(), "/login");

  inputs = {.signedIn = true, .access = AccessValue::heldBack};
  router().refresh();
  EXPECT_EQ(router().location(), "/waitlist");

  inputs = {.signedIn = true, .access = AccessValue::active};
  router().refresh();
  EXPECT_EQ(router().location(), "/onboarding");

  // The onboarded flag is read when the guard runs, not listened to.
  inputs.onboarded = true;
  EXPECT_EQ(router().location(), "/onboarding");
  router().refresh();
  EXPECT_EQ(router().location(), "/");

  router().go("/chats");
  router().push("/calls/c1");
  router().refresh();
  // Where the guard has no objection, refresh leaves the stack alone, so the pushed page is still
  // there.
  EXPECT_EQ(router().pages().size(), 2u);

  inputs = {.signedIn = true, .access = AccessValue::heldBack, .onboarded = true};
  router().refresh();
  EXPECT_EQ(router().location(), "/waitlist");
  // A redirect replaces the whole stack; otherwise a pop could lead from the waitlist back to
  // /chats.
  EXPECT_EQ(router().pages().size(), 1u);

  inputs.access = AccessValue::active;
  router().refresh();
  EXPECT_EQ(router().location(), "/");
}

TEST_F(RouterFixture, LinksOfItsOwnSchemeLeadInOnlyOnceOnboarded) {
  // In such a link the host is the first segment of the path: c and /42 together give /c/42.
  router().go("brivo://c/42");
  EXPECT_EQ(router().location(), "/c/42");
  EXPECT_EQ(argsOnTop().id, "42");

  router().push("brivo://calls/c1");
  EXPECT_EQ(router().location(), "/calls/c1");
  EXPECT_EQ(router().pages().size(), 2u);

  // Onboarding comes before the link's target, so the link ends at /onboarding.
  inputs.onboarded = false;
  router().go("brivo://c/42");
  EXPECT_EQ(router().location(), "/onboarding");
  // The link's target is not kept for later.
  inputs.onboarded = true;
  router().refresh();
  EXPECT_EQ(router().location(), "/");
}

TEST_F(RouterFixture, AJoinLinkIsKeptEvenWhileSignedOut) {
  inputs = {};
  router().go("brivo://join/AbCd42");
  // The code is saved although the guard sends the user to log in; it could not be asked for again
  // afterwards, since a link's target is not kept.
  EXPECT_EQ(savedInvites, QStringList{"AbCd42"});
  EXPECT_EQ(router().location(), "/login");

  router().go("brivo://join/no");
  // A word that is not accepted as a code is not saved, and the one saved earlier stays.
  EXPECT_EQ(savedInvites, QStringList{"AbCd42"});
}

TEST_F(RouterFixture, AKeptInviteThatFailsDoesNotStopTheNavigation) {
  RouterBindings b = bindings();
  // Replaced in a copy of the fixture's bindings, so a router has to be built from that copy
  // below.
  b.saveInvite = [](ProviderContainer&, const QString&) {
    throw std::runtime_error("the preference store is locked");
  };
  LogCapture log;
  AppRouter router(container, b, screens);
  router.go("brivo://join/abcd");
  EXPECT_EQ(router.location(), "/");
  EXPECT_TRUE(log.contains(
      "[router] The invite was not kept: std::runtime_error: the preference store is locked"));
}

TEST_F(RouterFixture, RulesThatSendTheUserRoundInCirclesEndOnTheErrorPage) {
  RouterBindings b = bindings();
  // Inputs that change on every read: signed out, then signed in and onboarded, and again.
  int reads = 0;
  // Odd reads are signed out and send / to /login; even reads are onboarded and send /login back
  // to /. No location ever satisfies both, so the router has to give up by itself instead of
  // looping.
  b.inputs = [&reads](ProviderContainer&) {
    return ++reads % 2
               ? RedirectInputs{}
               : RedirectInputs{.signedIn = true, .access = AccessValue::active, .onboarded = true};
  };
  AppRouter router(container, b, screens);
  EXPECT_EQ(router.currentScreen()->objectName(), "router-error");
  EXPECT_EQ(router.location(), "/");
}

TEST_F(RouterFixture, ReportsNamedPagesAsTheyComeOnTop) {
  // The router exists before the spies are attached, so the page it starts on is in neither list.
  QSignalSpy views(&router(), &AppRouter::screenViewed);
  QSignalSpy locations(&router(), &AppRouter::locationChanged);
  router().go("/calls");
  router().push("/calls/c1");
  router().pop();
  router().go("/calls");
  router().go("/nowhere");
  router().go("/c/1/browser");
  QStringList names;
  for (const auto& args : views) names << args.at(0).toString();
  // Opening /calls while it is already on top reports nothing. The error page has no name, so
  // /nowhere is in the list of locations but not in this one.
  EXPECT_EQ(names, (QStringList{"/calls", "/calls/:id", "/calls", "/c/:id/browser"}));
  QStringList seen;
  for (const auto& args : locations) seen << args.at(0).toString();
  EXPECT_EQ(seen, (QStringList{"/calls", "/calls/c1", "/calls", "/nowhere", "/c/1/browser"}));
}

TEST_F(RouterFixture, ScreensFindTheirRouterAndMayNavigateWhileBuilt) {
  // Still null when the screen is registered, as there is no router yet. It is set before /memory
  // is opened, which is when the lambda first uses it.
  AppRouter* self = nullptr;
  screens->add(ScreenId::memory, [&self](ProviderContainer&, const ScreenArgs&) -> QWidget* {
    // A screen that leaves at once: its navigation waits until this one is done.
    self->go("/chats");
    // The screen still has to return a widget, even though the waiting navigation replaces it
    // straight away.
    return new QWidget;
  });
  self = &router();
  router().go("/memory");
  EXPECT_EQ(router().location(), "/chats");
  EXPECT_EQ(screenOnTop(), "ConversationsScreen");

  router().push("/calls/c1");
  EXPECT_EQ(AppRouter::of(router().currentScreen()), &router());
  // Null is a normal answer, both for a null widget and for one that stands outside a router, so
  // callers have to check for it.
  EXPECT_EQ(AppRouter::of(nullptr), nullptr);
  QWidget stranger;
  EXPECT_EQ(AppRouter::of(&stranger), nullptr);

  // Design helpers reach the router by name, without linking to it.
  bool canPop = false;
  // The method is looked up by its text at run time. Renaming canPop or pop, or hiding them from
  // the meta-object system, would still compile and then fail here.
  QMetaObject::invokeMethod(&router(), "canPop", Q_RETURN_ARG(bool, canPop));
  EXPECT_TRUE(canPop);
  QMetaObject::invokeMethod(&router(), "pop");
  EXPECT_EQ(router().location(), "/chats");
}

TEST_F(RouterFixture, AScreenThatFailsToBuildLeavesTheRouterUsable) {
  screens->add(ScreenId::wallet, [](ProviderContainer&, const ScreenArgs&) -> QWidget* {
    throw std::runtime_error("no wallet");
  });
  router().go("/chats");
  // The exception reaches whoever called go. As navigation asked for during a build has to wait, a
  // failed build must not leave the router waiting, or the next go would do nothing.
  EXPECT_THROW(router().go("/wallet"), std::runtime_error);
  router().go("/memory");
  EXPECT_EQ(screenOnTop(), "MemoryScreen");
}

TEST_F(RouterFixture, AScreenNoFeatureRegisteredNeverShowsAnEmptyPage) {
  // Only home, the conversations and the WhatsApp link screens are built in.
  const auto all = screens;
  // Has to happen before the first router() call, so that the router is made with the small
  // registry.
  screens = std::make_shared<ScreenRegistry>();
  for (ScreenId id : {ScreenId::thread, ScreenId::conversations, ScreenId::whatsAppLink})
    screens->add(id, [all, id](ProviderContainer& c, const ScreenArgs& args) {
      return all->build(id, c, args);
    });
  router().go("/chats");
  router().go("/wallet");
  // The stack does not stay on /chats: a location whose screen cannot be built leads home.
  EXPECT_EQ(router().location(), "/");
  EXPECT_EQ(screenOnTop(), "ThreadScreen");
  router().push("/discover");
  EXPECT_EQ(router().location(), "/");
  EXPECT_EQ(screenOnTop(), "ThreadScreen");
  // A page below the top whose screen is missing is left out of the stack.
  router().go("/apps/whatsapp");
  EXPECT_EQ(keys(), QStringList{"/apps/whatsapp"});
  EXPECT_EQ(screenOnTop(), "WhatsAppLinkScreen");
  // Since /apps was left out, the link screen is the only page and has nothing to go back to.
  EXPECT_FALSE(router().canPop());
}

// The screen sits inside a page widget that fills its own background. Without that, a screen that
// does not paint all of its area would let the page below show through.
TEST_F(RouterFixture, PushedPagesCoverWhatLiesBelow) {
  router().go("/calls/c1");
  const auto page = router().pages().back();
  EXPECT_NE(page.widget, page.screen);
  EXPECT_TRUE(page.widget->autoFillBackground());
  EXPECT_EQ(page.widget->backgroundRole(), QPalette::Window);
  EXPECT_EQ(page.screen->parentWidget(), page.widget);
}

TEST(RouterProviders, TheRouterIsMadeOnceAndAttachedToWhatItWatches) {
  // The bindings refer to these locals, so they are declared before the container and outlive it.
  RedirectInputs inputs{};
  int attached = 0;
  AppRouter* attachedTo = nullptr;
  RouterBindings bindings;
  bindings.inputs = [&inputs](ProviderContainer&) { return inputs; };
  bindings.attach = [&](Ref&, AppRouter& router) {
    ++attached;
    attachedTo = &router;
  };
  ProviderContainer container(
      {bind(routerBindingsProvider, std::make_shared<RouterBindings>(bindings))});
  auto router = container.read(routerProvider);
  EXPECT_EQ(container.read(routerProvider), router);
  // Two reads have been made by now; a second attach would have the router watch the same things
  // twice.
  EXPECT_EQ(attached, 1);
  EXPECT_EQ(attachedTo, router.get());
  // Default inputs are signed out, so the guard has already run by the time the router is handed
  // over.
  EXPECT_EQ(router->location(), "/login");
}

}  // namespace
