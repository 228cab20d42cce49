/*
 * Checks how the set of network links is learned and published, and when it means the device is
 * offline. Links reach the provider by two paths, one check that answers once and a signal for
 * later changes, and the tests hold the check back to try both orders. The last test covers the
 * gateway that passes a platform plugin's links on.
 */
#include "core/network/connectivity.h"

#include <gtest/gtest.h>

#include "core/utils/log.h"
#include "core/utils/one_shot.h"
#include "run_until.h"

namespace {

// A gateway whose first check answers only when the test says so.
class GatedConnectivity : public ConnectivityGateway {
 public:
  QList<LinkKind> answer{LinkKind::wifi};
  std::shared_ptr<OneShot> gate = std::make_shared<OneShot>();
  bool fails = false;

  // The answer and the fails flag are read after the wait, so a test may set them at any time
  // before it completes the gate. The local copy of the pointer keeps the OneShot alive while the
  // coroutine is suspended.
  QCoro::Task<QList<LinkKind>> check() override {
    auto wait = gate;
    co_await wait->wait();
    if (fails) throw std::runtime_error("no service");
    QList<LinkKind> links = answer;
    co_return links;
  }
};

struct OfflineCase {
  // No value means nothing is known yet, which differs from an empty set; neither counts as
  // offline.
  std::optional<LinkSet> links;
  bool offline;
};

TEST(Connectivity, IsOffline) {
  const OfflineCase cases[] = {
      {LinkSet{LinkKind::none}, true},
      {LinkSet{LinkKind::none, LinkKind::wifi}, false},
      {LinkSet{}, false},
      {std::nullopt, false},
      {LinkSet{LinkKind::ethernet}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isOffline(c.links), c.offline);
}

class NetworkLinksTest : public ::testing::Test {
 protected:
  // Declaration order matters: the container is built from the gateway, and the subscription needs
  // both the container and the list its callback fills.
  std::shared_ptr<GatedConnectivity> gateway = std::make_shared<GatedConnectivity>();
  ProviderContainer container{{bind(connectivityGatewayProvider, gateway)}};
  std::vector<std::optional<LinkSet>> published;
  Subscription sub =
      container.listen(networkLinksProvider,
                       [this](const std::optional<LinkSet>& links) { published.push_back(links); });

  std::optional<LinkSet> links() { return container.readState(networkLinksProvider); }

  // The first check ends with the test, so that nothing it started is left waiting.
  ~NetworkLinksTest() override {
    // A destructor's body runs before the members go, so the resumed check still finds the
    // container and the gateway.
    gateway->gate->complete();
    QCoreApplication::processEvents();
  }
};

TEST_F(NetworkLinksTest, NothingUntilTheFirstAnswer) {
  EXPECT_FALSE(links());
  // Having no value yet and having the value false are both accepted here.
  EXPECT_FALSE(container.read(deviceOfflineProvider) && *container.read(deviceOfflineProvider));
  gateway->gate->complete();
  ASSERT_TRUE(runUntil([&] { return links().has_value(); }));
  EXPECT_EQ(*links(), LinkSet{LinkKind::wifi});
}

TEST_F(NetworkLinksTest, AChangeBeforeTheCheckAnswersWins) {
  // The check would answer wifi, its default, but that answer is older than this change and must
  // be dropped.
  emit gateway->changed({LinkKind::none});
  gateway->gate->complete();
  // Nothing should change, so there is no condition to wait for; a few turns of the event loop
  // give the late answer its chance to do harm.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(*links(), LinkSet{LinkKind::none});
  EXPECT_TRUE(*container.read(deviceOfflineProvider));
  EXPECT_EQ(published.size(), 1u);
}

TEST_F(NetworkLinksTest, ARepeatedSetDoesNotPublish) {
  // Signals one and three publish. The second collapses to the same set, and the fourth differs
  // from the third in order alone.
  emit gateway->changed({LinkKind::wifi});
  emit gateway->changed({LinkKind::wifi, LinkKind::wifi});
  emit gateway->changed({LinkKind::wifi, LinkKind::vpn});
  emit gateway->changed({LinkKind::vpn, LinkKind::wifi});
  EXPECT_EQ(published.size(), 2u);
  EXPECT_EQ(*links(), (LinkSet{LinkKind::vpn, LinkKind::wifi}));
}

TEST_F(NetworkLinksTest, FailuresAreLoggedAndChangeNothing) {
  LogCapture log;
  // Set before the gate opens, because the check looks at it on waking.
  gateway->fails = true;
  gateway->gate->complete();
  emit gateway->failed("broken pipe");
  ASSERT_TRUE(runUntil([&] {
    return log.contains("[network] connectivity check failed: std::runtime_error: no service");
  }));
  EXPECT_TRUE(log.contains("[network] connectivity error: broken pipe"));
  // A failure leaves the links unknown instead of reporting the device offline.
  EXPECT_FALSE(links());
}

TEST(PluginConnectivityGateway, ForwardsThePlatformsLinks) {
  class FakePlugin : public Connectivity {
   public:
    QList<LinkKind> now{LinkKind::ethernet};
    QList<LinkKind> links() const override { return now; }
  };
  auto plugin = std::make_shared<FakePlugin>();
  PluginConnectivityGateway gateway(plugin);
  std::vector<QList<LinkKind>> changes;
  QObject::connect(&gateway, &ConnectivityGateway::changed,
                   [&](const QList<LinkKind>& l) { changes.push_back(l); });
  // The check asks the plugin for its present links, while later changes arrive through the
  // signal.
  EXPECT_EQ(await(gateway.check()), QList<LinkKind>{LinkKind::ethernet});
  emit plugin->linksChanged({LinkKind::none});
  EXPECT_EQ(changes, std::vector<QList<LinkKind>>{{LinkKind::none}});
}

}  // namespace
