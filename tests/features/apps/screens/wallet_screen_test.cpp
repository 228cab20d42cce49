// The wallet screen and its Link row over the fake service: hidden without the app, remove asked
// first and recorded only once the service accepted it, and a fresh fetch on every return.
#include "features/apps/screens/wallet_screen.h"

#include "apps_screen_fixture.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "features/apps/presentation/providers/link_wallet_provider.h"

namespace {

using Json = nlohmann::ordered_json;

// Puts the wallet screen over the fake service with the Link app absent, unconnected or connected,
// and checks the row, its buttons and the requests they send. A test sets the app through link()
// before open(), which waits for the row's provider to finish loading. Taps then change the fake
// service, and the row is expected to follow by fetching again.
class WalletScreenTest : public AppsScreenFixture {
 protected:
  void SetUp() override { startScreens(); }
  // Replaces the whole app list with this one entry. The account is left out, not sent empty, when
  // none is given, and the note then reads "Connected".
  void link(bool connected, std::optional<std::string> account = std::nullopt) {
    Json app = {{"slug", "link"}, {"name", "Link"}, {"logo", ""}, {"connected", connected}};
    if (account) app["account"] = *account;
    apps.setApps(Json::array({app}));
  }
  LinkWalletRow* open() {
    show(new WalletScreen(*container));
    EXPECT_TRUE(runUntil([&] { return !container->readState(linkWalletProvider).isLoading(); }));
    settleUi();
    // The row widget is found even when it is hidden, so callers check isVisible() and not just
    // the pointer.
    return find<LinkWalletRow>(QStringLiteral("link-wallet"));
  }
  QString note() const { return find<StyledText>(QStringLiteral("link-wallet-note"))->text(); }
  int fetches() const { return service.count("GET", "/v1/apps/link"); }
};

TEST_F(WalletScreenTest, WithoutTheLinkAppOnlyTheRestShows) {
  // No link() call comes first, so the service lists no Link app. The row widget exists but is
  // hidden and has no content.
  LinkWalletRow* row = open();
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(row->isVisible());
  EXPECT_EQ(find(QStringLiteral("link-wallet-row")), nullptr);
  // Announced, never offered.
  auto* add = find<PillButton>(QStringLiteral("wallet-add"));
  ASSERT_NE(add, nullptr);
  EXPECT_FALSE(add->isEnabled());
}

TEST_F(WalletScreenTest, ConnectGoesToTheBrowserAndTheRowReloads) {
  using namespace std::chrono_literals;
  link(false);
  open();
  EXPECT_EQ(note(), "Pay US and Canadian checkouts, approved in your Link app.");
  clock->advance(1s);
  shootBothThemes(QStringLiteral("wallet-screen"));
  // Opening the screen has already fetched the app, so the reload is measured against this count.
  const int before = fetches();
  tap(QStringLiteral("link-wallet-connect"));
  ASSERT_TRUE(runUntil([&] { return browser->launched.size() == 1; }));
  ASSERT_TRUE(runUntil([&] { return fetches() > before; }));
  // Back from the browser after linking, the row says so by itself.
  apps.markConnected("link");
  // Coming back to the foreground triggers the fetch; no tap is made after the app was linked.
  lifecycle->move(AppLifecycleState::resumed);
  ASSERT_TRUE(runUntil([&] { return find(QStringLiteral("link-wallet-remove")) != nullptr; }));
  EXPECT_EQ(note(), "Connected");
}

TEST_F(WalletScreenTest, RemoveAsksAndIsRecordedOnlyOnceTheServiceAccepted) {
  link(true, "asha@example.com");
  open();
  EXPECT_EQ(note(), "asha@example.com");
  tap(QStringLiteral("link-wallet-remove"));
  // Declining the question must send nothing, so the count is still zero.
  answer(false);
  EXPECT_EQ(service.count("DELETE", "/v1/apps/link"), 0);

  // This queued failure answers one request; the later removal reaches the regular route and
  // succeeds.
  service.enqueue("DELETE", "/v1/apps/link",
                  FakeService::Response::json(
                      500, R"({"error":{"code":"boom","message":"Something broke."}})"));
  tap(QStringLiteral("link-wallet-remove"));
  answer(true);
  ASSERT_TRUE(runUntil([&] { return !toastText().isEmpty(); }));
  EXPECT_FALSE(captured().contains("app_disconnected"));
  // The button has to be enabled again after the failure before the next tap can work.
  ASSERT_TRUE(runUntil([&] {
    return find(QStringLiteral("link-wallet-remove")) &&
           find(QStringLiteral("link-wallet-remove"))->isEnabled();
  }));

  tap(QStringLiteral("link-wallet-remove"));
  answer(true);
  ASSERT_TRUE(runUntil([&] { return find(QStringLiteral("link-wallet-connect")) != nullptr; }));
  EXPECT_EQ(captured().count("app_disconnected"), 1);
  // One refused and one accepted request make two, while the event was recorded once.
  EXPECT_EQ(service.count("DELETE", "/v1/apps/link"), 2);
}

}  // namespace
