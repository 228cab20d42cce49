/*
 * Checks two home providers in a bare container: the fresh start, which counts resets and ends
 * home's call mode, and the flag that tells whether any app is connected. Call mode is kept per
 * conversation, with an empty key for home, so a reset must touch that one entry alone.
 */
#include "features/conversations/presentation/providers/home_providers.h"

#include <gtest/gtest.h>

#include "features/apps/presentation/providers/apps_providers.h"
#include "features/calls/presentation/providers/call_mode_provider.h"
#include "features/for_you/for_you_fixture.h"

TEST(HomeFreshStart, CountsEveryResetAndCreatesNoCallMode) {
  ProviderContainer container;
  auto fresh = container.read(homeFreshStartProvider);
  fresh->start();
  fresh->start();
  EXPECT_EQ(fresh->state(), 2);
  // A reset must look before it reads: reading the provider would create a call mode just to
  // switch it off.
  EXPECT_FALSE(container.exists(callModeProvider(std::nullopt)));
}

TEST(HomeFreshStart, EndsALiveHomeCallModeOnly) {
  ProviderContainer container(
      {bindFamily(callModeProvider, [](Ref&, const std::optional<QString>&) {
        return std::make_shared<CallModeNotifier>(true);
      })});
  auto home = container.listen(callModeProvider(std::nullopt), [](const bool&) {});
  auto thread = container.listen(callModeProvider(QString("c1")), [](const bool&) {});
  container.read(homeFreshStartProvider)->start();
  EXPECT_FALSE(container.readState(callModeProvider(std::nullopt)));
  EXPECT_TRUE(container.readState(callModeProvider(QString("c1"))));
}

class HasConnectedAppTest : public ForYouServiceFixture {};

TEST_F(HasConnectedAppTest, FollowsTheAppListAsItLoadsAndChanges) {
  FakeService::Response held =
      FakeService::Response::json(200, R"({"items":[{"slug":"gmail","connected":false}]})");
  // Holding the answer keeps the list loading long enough to see the flag empty, which is not the
  // same as false.
  held.hold = true;
  service.enqueue("GET", "/v1/apps", held);
  start();
  QList<std::optional<bool>> seen;
  kept.push_back(container->listen(hasConnectedAppProvider,
                                   [&](const std::optional<bool>& value) { seen << value; }));
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/apps") == 1; }));
  EXPECT_EQ(container->readState(hasConnectedAppProvider), std::nullopt);  // still loading
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return !seen.isEmpty(); }));
  auto apps = container->read(appsProvider);
  // Slack turns the flag from false to true; gmail then changes the list but not the flag.
  apps->upsert({.slug = "slack", .connected = true});
  // The same answer again tells nobody.
  apps->upsert({.slug = "gmail", .connected = true});
  EXPECT_EQ(seen, (QList<std::optional<bool>>{false, true}));
}
