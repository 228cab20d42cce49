// The whole application against the fake service: start-up, Google sign-in through the system
// browser (played by the test) and the loopback page, the shell and its drawer, and sign-out.
// Binds the loopback port 43823, like every test whose suite name starts with "Loopback".

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include "app/router/router_providers.h"
#include "app/shell/app_shell.h"
#include "app/startup/bootstrap.h"
#include "app/startup/brivo_app.h"
#include "core/network/network_providers.h"
#include "core/platform/url_launcher.h"
#include "core/platform/window_focus.h"
#include "fake_clock.h"
#include "fake_conversation_routes.h"
#include "fake_identity_routes.h"
#include "fake_service.h"
#include "features/onboarding/presentation/providers/onboarding_providers.h"
#include "loopback_port_lock.h"
#include "platform/firebase/secret_store.h"
#include "platform/plugin_registry.h"
#include "run_until.h"

namespace {

// The system browser: it goes where it is sent and follows the redirects back to the loopback
// page.
class BrowserLauncher final : public UrlLauncher {
 public:
  QCoro::Task<bool> launch(QUrl url, LaunchMode) override {
    opened.append(url);
    QNetworkReply* reply = http_.get(QNetworkRequest(url));
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
      pages.append(QString::fromUtf8(reply->readAll()));
      reply->deleteLater();
    });
    co_return true;
  }
  QList<QUrl> opened;
  QStringList pages;

 private:
  QNetworkAccessManager http_;
};

class NoFocus final : public WindowFocus {
 public:
  void bringToFront() override { ++raised; }
  int raised = 0;
};

QAbstractButton* button(QWidget& root, const char* key) {
  return root.findChild<QAbstractButton*>(QString::fromLatin1(key));
}

}  // namespace

TEST(LoopbackEndToEnd, SignsInLandsHomeOpensAThreadAndSignsOutWithoutLoadingAgain) {
  const LoopbackPortLock portLock;
  FakeService service;
  FakeIdentity identity;
  installIdentityRoutes(service, identity);
  FakeEventFeed feed{service};
  FakeConversations conversations{feed};
  installConversationRoutes(service, conversations);
  conversations.addConversation({{"id", "c1"}, {"title", "Dinner on Friday"}});
  conversations.addHistory("c1", 3, std::chrono::minutes(5));
  auto clock = std::make_shared<FakeClock>();
  auto preferences = std::make_shared<MemoryPreferenceStore>();
  // The introduction was seen before on this device.
  preferences->setBool(OnboardedNotifier::keyFor(QString::fromStdString(identity.uid)), true);

  auto browser = std::make_shared<BrowserLauncher>();
  auto focus = std::make_shared<NoFocus>();
  PluginRegistry plugins;
  plugins.add<UrlLauncher>(QStringLiteral("url_launcher"), browser);
  plugins.add<WindowFocus>(QStringLiteral("window_to_front"), focus);

  StartupOptions options;
  options.configError = [] { return std::optional<QString>(); };
  options.preferences = preferences;
  options.secrets = std::make_shared<MemorySecretStore>();
  options.clock = clock;
  options.firebaseEndpoints = FirebaseAuthClient::Endpoints{service.baseUrl(), service.baseUrl()};
  options.remoteConfigEndpoint = service.baseUrl();
  options.google = GoogleDesktopSignInFlow::Settings{"desktop-client", "desktop-secret",
                                                     service.baseUrl(), service.baseUrl()};
  AnalyticsStartOptions analytics;
  analytics.config = AnalyticsConfig{};
  analytics.reportUncaught = false;
  options.analytics = analytics;
  options.extraBindings.push_back(
      bind(apiBaseUrlProvider, std::make_shared<QString>(service.baseUrl())));
  BrivoApp* app = nullptr;
  options.started = [&](BrivoApp* started) { app = started; };

  auto owned = std::make_unique<QWidget>();
  QWidget& window = *owned;
  window.resize(480, 900);
  window.show();
  // Start-up waits a bounded time for the remote switches; only such short waits are jumped.
  auto shortWaitsOnly = [&] {
    const auto pending = clock->pendingDelays();
    if (!pending.empty() && pending.front() <= std::chrono::seconds(2)) clock->advanceToNext();
  };
  await(bootstrap({&window, &plugins}, options), shortWaitsOnly);
  ASSERT_TRUE(app);
  auto router = app->container().read(routerProvider);
  ASSERT_TRUE(runUntil([&] { return router->location() == "/login"; }));

  // Sign in: the browser is sent to Google, which sends it back to the loopback page.
  auto* signIn = button(window, "sign-in-google");
  ASSERT_TRUE(signIn);
  QTest::mouseClick(signIn, Qt::LeftButton);
  ASSERT_TRUE(runUntil([&] { return router->location() == "/"; }, 10000))
      << router->location().toStdString();
  ASSERT_EQ(browser->opened.size(), 1);
  EXPECT_EQ(browser->opened[0].host(), "127.0.0.1");
  ASSERT_TRUE(runUntil([&] { return !browser->pages.isEmpty(); }));
  EXPECT_TRUE(browser->pages[0].contains(
      QString::fromUtf8("You’re signed in. You can close this tab and go back to Brivo.")));
  EXPECT_EQ(focus->raised, 1);

  // The service saw the Firebase identity token as the bearer.
  const auto me = service.requestsTo("GET", "/v1/me");
  ASSERT_FALSE(me.empty());
  EXPECT_EQ(me.back().header("Authorization"), "Bearer " + identity.lastIdToken());
  const QString accessKey = QStringLiteral("brivo.access.") + QString::fromStdString(identity.uid);
  EXPECT_TRUE(preferences->contains(accessKey));

  // A thread, loaded over the user's token.
  router->go("/c/c1");
  ASSERT_TRUE(runUntil([&] { return !service.requestsTo("GET", "/v1/conversations/c1").empty(); }));
  ASSERT_TRUE(runUntil(
      [&] { return !service.requestsTo("GET", "/v1/conversations/c1/messages").empty(); }));

  // The drawer, with the account card at its foot.
  auto* shell = window.findChild<AppShell*>();
  ASSERT_TRUE(shell);
  shell->openDrawer();
  clock->advance(std::chrono::seconds(1));
  EXPECT_TRUE(shell->isDrawerOpen());
  auto* account = button(window, "account-row");
  ASSERT_TRUE(account);
  QTest::mouseClick(account, Qt::LeftButton);
  clock->advance(std::chrono::seconds(1));
  auto* signOut = button(window, "account-sign-out");
  ASSERT_TRUE(signOut);
  const size_t before = service.requests().size();
  signOut->click();

  ASSERT_TRUE(runUntil([&] { return router->location() == "/login"; }, 10000))
      << router->location().toStdString();
  // Whatever was on screen is gone with the user: nothing loads again, with a token or without.
  runUntil([] { return false; }, 300);
  const auto requests = service.requests();
  for (size_t i = before; i < requests.size(); ++i) {
    const auto& request = requests[i];
    // The identity service's own (accounts:lookup, the token) carry no bearer token.
    if (request.path.rfind("/v1/", 0) != 0 || request.path.find(':') != std::string::npos ||
        request.path == "/v1/token")
      continue;
    EXPECT_TRUE(request.hasHeader("Authorization"))
        << request.method << " " << request.target << " after sign-out";
  }
  EXPECT_FALSE(preferences->contains(accessKey));
  EXPECT_TRUE(preferences->contains(
      OnboardedNotifier::keyFor(QString::fromStdString(identity.uid))));  // kept on sign-out

  // Close every connection before the service stops, so it does not wait on idle ones.
  owned.reset();
  browser.reset();
  plugins = PluginRegistry();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}
