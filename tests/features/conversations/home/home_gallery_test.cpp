// The home screen in the light and the dark theme, against their references. Set
// BRIVO_GALLERY_PNG to a path prefix to save the pictures for a look.
#include <QImage>
#include <QPlainTextEdit>
#include <QTest>

#include "fake_apps_routes.h"
#include "fake_settings_routes.h"
#include "fake_task_routes.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/apps/presentation/providers/home_shortcut_providers.h"
#include "features/browser/presentation/providers/browser_frame_provider.h"
#include "features/browser/presentation/widgets/brivo_frame_image.h"
#include "features/browser/presentation/widgets/live_task_card.h"
#include "features/calls/presentation/providers/forward_providers.h"
#include "features/connections/presentation/providers/connections_providers.h"
#include "features/conversations/composer/thread_composer.h"
#include "features/conversations/home/new_chat_view.h"
#include "features/conversations/presentation/providers/new_chat_provider.h"
#include "features/conversations/screens/thread_screen_fixture.h"
#include "features/conversations/thread/thread_frame.h"
#include "features/settings/presentation/providers/settings_lists.h"
#include "gallery_images.h"
#include "snapshot.h"

namespace {

class HomeGallery : public ScreenOverServiceFixture {
 protected:
  FakeApps apps;
  NewChatView* view = nullptr;

  void open(bool connected) {
    apps.setApps(Json::array({{{"slug", "slack"}, {"name", "Slack"}, {"connected", connected}}}));
    installAppsRoutes(service, apps);
    // Pictures hold still: every motion rests where the platform's no-animation setting puts it
    // (the Discover pill's band in its middle), whenever the picture is taken.
    appearance->set(ColorScheme::noPreference, false, false);
    startWindow();
    // The apps are known before the row is laid out, as they were when the picture was taken.
    ASSERT_TRUE(runUntil([&] { return container->readState(appsProvider).hasValue(); }));
    view = show(new NewChatView(*container));
    // The bar's connect shortcuts settle before the picture: the order, the saved sign-ins, the
    // call set-up and the trusted people have answered.
    ASSERT_TRUE(runUntil([&] {
      return container->readState(connectorOrderProvider).hasValue() &&
             !container->readState(savedSessionsProvider).isLoading() &&
             !container->readState(forwardSetupProvider).isLoading() &&
             !container->readState(connectionsProvider).isLoading();
    }));
    settleUi();
  }
};

TEST_F(HomeGallery, IdleHomeWithSuggestions) {
  open(true);
  ASSERT_EQ(view->shownBody(), "idle");
  shootBothThemes("home");
}

TEST_F(HomeGallery, TwoConnectShortcutsInTheBar) {
  installSettingsRoutes(service);
  apps.setPriority(Json::array({"swiggy", "gmail", "notion"}));
  apps.setApps(Json::array({{{"slug", "gmail"}, {"name", "Gmail"}, {"connected", false}}}));
  installAppsRoutes(service, apps);
  startWindow();
  view = show(new NewChatView(*container));
  HomeTopBar* bar = view->findChild<HomeTopBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(runUntil([&] { return bar->shortcuts().size() == 2; }));
  EXPECT_EQ(bar->shortcuts()[0]->objectName(), "home-shortcut-swiggy");
  EXPECT_EQ(bar->shortcuts()[1]->objectName(), "home-shortcut-gmail");
  shootBothThemes("home-shortcuts");
}

TEST_F(HomeGallery, FirstRunWelcome) {
  open(false);
  ASSERT_TRUE(view->idleView()->firstRun());
  shootBothThemes("home-welcome");
}

TEST_F(HomeGallery, AFirstMessageOnItsWay) {
  FakeService::Response held = FakeService::Response::json(500, "{}");
  held.hold = true;
  service.enqueue("POST", "/v1/chat", held);
  open(true);
  view->startChat(QStringLiteral("Book a table for two on Saturday night"));
  settleUi();
  ASSERT_EQ(view->shownBody(), "message");
  shootBothThemes("home-message");
  service.releaseHeld();
}

TEST_F(HomeGallery, ALiveTaskOverTheIdleHome) {
  FakeTasks tasks;
  installTaskRoutes(service, tasks);
  addConversation("c1", "working");
  store.addMessage({{"id", "u1"},
                    {"conversationId", "c1"},
                    {"role", "user"},
                    {"text", "Book a table for four at Toit tonight"},
                    {"createdAt", FakeConversations::isoNow(std::chrono::seconds(-30))}});
  open(true);
  ASSERT_TRUE(runUntil([&] { return view->runCard() != nullptr; }));
  BrowserFrame frame;
  frame.frameId = "f1";
  frame.url = "https://www.opentable.com/booking";
  frame.at = QDateTime::currentDateTimeUtc();  // the fake service writes real times
  container->read(browserFrameProvider(QStringLiteral("c1")))->set(frame);
  // The frame's picture arrives once its download gate opens; the clock moves by a fixed step,
  // so the working mark's pulse is drawn at the same moment every time.
  settleUi();
  clock->advance(std::chrono::seconds(1));
  ASSERT_TRUE(runUntil([&] {
    auto* image = window->findChild<BrivoFrameImage*>();
    return image && image->hasPicture();
  }));
  // The card's title is the request once the thread's messages have loaded, which a loaded
  // machine may finish after the frame.
  ASSERT_TRUE(runUntil([&] {
    return view->runCard()->card()->titleText() == "Book a table for four at Toit tonight";
  }));
  ASSERT_EQ(view->shownBody(), "live-task");
  shootBothThemes("home-live-task");
}

}  // namespace
