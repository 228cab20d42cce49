// The home screen in the light and the dark theme, against their references. Set
// BRIVO_GALLERY_PNG to a path prefix to save the pictures for a look.
#include <QImage>
#include <QPlainTextEdit>
#include <QTest>

#include "features/apps/presentation/providers/apps_gateway.h"
#include "features/conversations/presentation/providers/new_chat_provider.h"
#include "features/conversations/presentation/widgets/new_chat_view.h"
#include "features/conversations/presentation/widgets/thread_composer.h"
#include "features/conversations/presentation/widgets/thread_frame.h"
#include "gallery_images.h"
#include "snapshot.h"
#include "thread_screen_fixture.h"

namespace {

// An app list fixed at construction. It has a value from the first read, so the home screen is not
// seen in the state where the apps are still loading.
class KnownApps final : public AppsGateway {
 public:
  explicit KnownApps(QList<ConnectedApp> apps) : apps_(std::move(apps)) {}
  std::optional<QList<ConnectedApp>> apps() const override { return apps_; }

 private:
  QList<ConnectedApp> apps_;
};

class HomeGallery : public ScreenOverServiceFixture {
 protected:
  NewChatView* view = nullptr;

  // The one app's connected flag decides between the two idle homes: true gives the suggestions,
  // false the first-run welcome.
  void open(bool connected) {
    auto apps = std::make_shared<KnownApps>(
        QList<ConnectedApp>{{.slug = "slack", .name = "Slack", .connected = connected}});
    // The pointer is cast to the interface type, which is what the provider is bound to.
    startWindow({bind(appsGatewayProvider, std::static_pointer_cast<AppsGateway>(apps))});
    view = show(new NewChatView(*container));
  }
};

TEST_F(HomeGallery, IdleHomeWithSuggestions) {
  open(true);
  ASSERT_EQ(view->shownBody(), "idle");
  shootBothThemes("home");
}

TEST_F(HomeGallery, FirstRunWelcome) {
  open(false);
  ASSERT_TRUE(view->idleView()->firstRun());
  shootBothThemes("home-welcome");
}

TEST_F(HomeGallery, AFirstMessageOnItsWay) {
  // A held response keeps the request unanswered, so the message stays on its way while both
  // themes are drawn. Its status and body play no part in the pictures.
  FakeService::Response held = FakeService::Response::json(500, "{}");
  held.hold = true;
  service.enqueue("POST", "/v1/chat", held);
  open(true);
  view->startChat(QStringLiteral("Book a table for two on Saturday night"));
  settleUi();
  ASSERT_EQ(view->shownBody(), "message");
  shootBothThemes("home-message");
  // Released only after the pictures, since an answer would end the state they show.
  service.releaseHeld();
}

}  // namespace
