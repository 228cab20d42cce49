/*
 * Checks the shell that frames the pages: where the menu button and the edge swipe are offered,
 * how the page column is laid out, how the drawer closes and when the location is shared. A test
 * starts the shell, passing any provider overrides at that point, then changes an input such as
 * the route, window size, connectivity or lifecycle and reads the result from the shell's widgets
 * once things settle. CountingShare takes the place of the open-time location share, so its runs
 * can be counted without a device. The destination table is tested at the end without a shell.
 */
#include "app/shell/app_shell.h"

#include <QKeyEvent>

#include "app/shell/app_nav_destination.h"
#include "app/shell/offline_banner.h"
#include "core/design/menu_button.h"
#include "core/navigation/route_location.h"
#include "fake_device_location.h"
#include "features/calls/presentation/providers/call_mode_provider.h"
#include "features/location/data/device_location.h"
#include "features/location/presentation/providers/live_location_provider.h"
#include "features/location/presentation/share_location_on_open.h"
#include "shell_fixture.h"

namespace {

class CountingShare final : public LocationShareOnOpen {
 public:
  QCoro::Task<> shareOnOpen() override {
    // Counted before the throw, so a failed share counts as well.
    ++shares;
    if (fail) throw std::runtime_error("no fix");
    // Makes the function a coroutine, so the exception above is carried by the task and reaches
    // whoever awaits it instead of leaving the call itself.
    co_return;
  }
  int shares = 0;
  bool fail = false;
};

class AppShellTest : public ShellFixture {
 protected:
  QWidget* page() const { return router->currentScreen(); }
  // The button's object name tells what a click will do: "open-drawer" or "menu-back".
  QAbstractButton* menu() const { return shell()->menuButton()->button(); }
  // A drag from the window's leading edge into the page, given to whatever is under it.
  void swipeFromEdge() {
    // childAt gives the deepest widget at that point, so the drag starts on whatever really covers
    // the edge. The points are then mapped into that widget's own coordinates.
    QWidget* under = shell()->childAt(4, 300);
    ASSERT_TRUE(under);
    const QPoint from = under->mapFrom(shell(), QPoint(4, 300));
    const QPoint to = under->mapFrom(shell(), QPoint(60, 300));
    QTest::mousePress(under, Qt::LeftButton, {}, from);
    // A drag's move names no button as its cause but reports the left one as held. It travels from
    // x 4 to x 60, which is 56 pixels.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), under->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &move);
    // Sent to the widget that got the press, even if the pointer is now over another one, as Qt
    // does while a button is held.
    QTest::mouseRelease(under, Qt::LeftButton, {}, to);
    settle();
  }
};

}  // namespace

TEST_F(AppShellTest, PagesThatLeadWithTheirOwnBackHaveNoMenuAndNoSwipe) {
  startShell();
  // Depth does not decide it: "/calls/settings" keeps the menu, while "/inputs/world/home" has
  // none although "/inputs" does.
  struct Case {
    QString location;
    bool menu;
  } cases[] = {{"/", true},       {"/chats", true},       {"/calls/settings", true},
               {"/c/abc", false}, {"/apps/gmail", false}, {"/inputs/world/home", false},
               {"/inputs", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location.toStdString());
    go(c.location);
    EXPECT_EQ(shell()->path(), RouteLocation::parse(c.location).path);
    EXPECT_EQ(shell()->showMenu(), c.menu);
    EXPECT_EQ(shell()->menuButton()->isVisible(), c.menu);
    // The page reads the same flag as the shell, so the two cannot disagree on who leads the top
    // of the page.
    EXPECT_EQ(MenuVisibility::of(page()), c.menu);
    swipeFromEdge();
    EXPECT_EQ(shell()->isDrawerOpen(), c.menu);
    // Done for the pages without a menu too, so each case starts with a closed drawer.
    shell()->closeDrawer();
    finishMotion();
  }
  // Outside any shell the flag reads true.
  QWidget orphan;
  EXPECT_TRUE(MenuVisibility::of(&orphan));
}

TEST_F(AppShellTest, ThePageSitsInACentredColumnAtMost480WideUnderTheBanner) {
  startShell();
  go("/chats");
  window->resize(1000, 800);
  // The navigator is given the same size as the window by hand, here and for the narrow case.
  router->rootNavigator()->resize(1000, 800);
  settle();
  EXPECT_EQ(shell()->column()->width(), AppShell::kMaxColumnWidth);
  // 1000 less 480 leaves 520, so 260 on either side.
  EXPECT_EQ(shell()->column()->x(), (1000 - 480) / 2);
  window->resize(400, 800);
  router->rootNavigator()->resize(400, 800);
  settle();
  // 400 is below the maximum of 480, so the column takes the full width.
  EXPECT_EQ(shell()->column()->width(), 400);
  // The menu floats 16 from the window's left edge, 12 below the top inset.
  EXPECT_EQ(shell()->menuButton()->pos(), QPoint(16, 12));
  connectivity->change({LinkKind::none});
  settle();
  // The page's origin is mapped into the column, as it sits deeper in the widget tree and its own
  // y would be relative to another parent.
  EXPECT_LT(shell()->banner()->geometry().bottom(), page()->mapTo(shell()->column(), QPoint()).y());
}

TEST_F(AppShellTest, TheMenuButtonOpensTheDrawerAndTheScrimOrEscapeClosesIt) {
  startShell();
  go("/chats");
  EXPECT_EQ(menu()->objectName(), "open-drawer");
  AppDrawer* open = openDrawer();
  ASSERT_TRUE(open);
  EXPECT_EQ(open->width(), 320);
  EXPECT_EQ(open->x(), 0);
  EXPECT_EQ(open->path(), "/chats");
  // The key goes to the drawer's parent, the layer that also takes the clicks beside the drawer.
  QTest::keyClick(open->parentWidget(), Qt::Key_Escape);
  EXPECT_FALSE(shell()->isDrawerOpen());
  finishMotion();
  // The shell counts as closed at once, but the widget is looked for only after the closing motion
  // has run.
  EXPECT_FALSE(window->findChild<AppDrawer*>());

  openDrawer();
  // The drawer covers x from 0 to 319, so a click at 400 lands on the scrim.
  QTest::mouseClick(drawer()->parentWidget(), Qt::LeftButton, {}, QPoint(400, 400));
  EXPECT_FALSE(shell()->isDrawerOpen());
  finishMotion();
  EXPECT_FALSE(window->findChild<AppDrawer*>());
}

TEST_F(AppShellTest, OnHomeInCallModeTheMenuButtonEndsCallModeInstead) {
  // Starts the notifier in call mode, so that there is a mode for the button to end. The key
  // nullopt stands for the call mode that home follows.
  startShell({bindFamily(callModeProvider, [](Ref&, const std::optional<QString>&) {
    return std::make_shared<CallModeNotifier>(true);
  })});
  go("/");
  ASSERT_EQ(menu()->objectName(), "menu-back");
  EXPECT_TRUE(shell()->menuButton()->backsOutOfCallMode());
  click(menu());
  settle();
  EXPECT_FALSE(container->readState(callModeProvider(std::nullopt)));
  EXPECT_FALSE(shell()->isDrawerOpen());
  EXPECT_EQ(menu()->objectName(), "open-drawer");
  // Elsewhere the home call mode is not followed (nor kept alive): the button opens the drawer.
  EXPECT_TRUE(container->exists(callModeProvider(std::nullopt)));
  go("/chats");
  settle();
  EXPECT_EQ(menu()->objectName(), "open-drawer");
  EXPECT_FALSE(container->exists(callModeProvider(std::nullopt)));
}

TEST_F(AppShellTest, NoScrimOnADesktopWindowNorWhileTheBannerShows) {
  EXPECT_EQ(StatusBarScrim::heightFor(0), 0);
  // 24 gives 36, which is 12 more, yet 0 gives 0 and not 12: with nothing to cover there is no
  // scrim.
  EXPECT_EQ(StatusBarScrim::heightFor(24), 36);
  startShell();
  go("/chats");
  EXPECT_FALSE(shell()->scrim()->isVisible());
  connectivity->change({LinkKind::none});
  settle();
  EXPECT_TRUE(shell()->banner()->isVisible());
  EXPECT_FALSE(shell()->scrim()->isVisible());
}

TEST_F(AppShellTest, TheLocationIsSharedAfterTheFirstFrameAndOnEveryResume) {
  auto share = std::make_shared<CountingShare>();
  share->fail = true;  // a failed share changes nothing
  startShell({bind(locationShareOnOpenProvider, share)});
  go("/chats");
  ASSERT_TRUE(runUntil([&] { return share->shares == 1; }));
  go("/calls");
  settle();
  // Moving to another page is not an opening, so the count stays at 1.
  EXPECT_EQ(share->shares, 1);
  lifecycle->move(AppLifecycleState::paused);
  lifecycle->move(AppLifecycleState::resumed);
  // The first share threw, and the resume still starts another.
  ASSERT_TRUE(runUntil([&] { return share->shares == 2; }));
}

TEST_F(AppShellTest, ASignedInProgramAtRestOpensNoLocationModuleBeforeTheOpenTimeShare) {
  using namespace std::chrono_literals;
  // The location module (Qt Positioning), noted when the program opens it.
  int opened = 0;
  // The device gets a function that makes the module rather than the module itself, so opened
  // counts the moments it is really needed.
  auto device = std::make_shared<ModuleDeviceLocation>([&]() -> std::unique_ptr<DeviceLocation> {
    ++opened;
    return std::make_unique<FakeDeviceLocation>();
  });
  // The open-time share, held back.
  auto share = std::make_shared<CountingShare>();
  startShellWithScreens(
      {bind(deviceLocationProvider, std::static_pointer_cast<DeviceLocation>(device)),
       bind(locationShareOnOpenProvider, share)});
  go("/");
  // CountingShare replaces the real share at start, so this run does not reach the device.
  ASSERT_TRUE(runUntil([&] { return share->shares == 1; }));
  // At rest on home: the clock moves on and the window goes in and out of the front.
  for (int i = 0; i < 3; ++i) {
    // Each round moves the clock by a minute and a half, four and a half minutes in all.
    clock->advance(1min);
    lifecycle->move(AppLifecycleState::inactive);
    clock->advance(30s);
    lifecycle->move(AppLifecycleState::resumed);
    settle();
  }
  EXPECT_EQ(opened, 0);
  // The open-time share is what opens it.
  await(container->read(liveLocationProvider)->shareOnOpen());
  // Going through the live location itself reaches the module, which also proves that the 0 above
  // came from a counter that works.
  EXPECT_EQ(opened, 1);
}

TEST(AppNavDestination, ListsTheDestinationsInOrderAndMatchesPathsBelowThem) {
  QStringList main;
  for (const auto& d : AppNavDestination::main()) main << d.label;
  EXPECT_EQ(main, (QStringList{"Home", "All chats", "All Calls", "Day Map", "For You",
                               "Connected apps", "Saved places", "Trusted People and Places",
                               "Payment options", "What Brivo knows", "Invite Friends"}));
  QStringList more;
  for (const auto& d : AppNavDestination::more()) more << d.path;
  EXPECT_EQ(more, (QStringList{"/routines", "/passwords"}));
  int counting = 0;
  // A bool adds 0 or 1, so the sum is the number of destinations that show the count.
  for (const auto& d : AppNavDestination::main()) counting += d.showsWaitingCount;
  EXPECT_EQ(counting, 1);

  struct Case {
    QString destination;
    QString path;
    bool active;
  } cases[] = {{"/", "/", true},
               {"/", "/chats", false},
               {"/calls", "/calls/settings", true},
               {"/calls", "/calls", true},
               {"/calls", "/callsx", false},
               {"/inputs", "/inputs/world/home", true},
               {"/chats", "/c/abc", false}};
  // A path matches below its destination only at a slash, so "/callsx" is not under "/calls". "/"
  // matches itself alone, or home would be lit on every page.
  for (const Case& c : cases)
    EXPECT_EQ((AppNavDestination{c.destination, "", BrivoIcon::mic}.isActive(c.path)), c.active)
        << c.destination.toStdString() << " on " << c.path.toStdString();
}
