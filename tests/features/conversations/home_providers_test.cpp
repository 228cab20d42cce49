#include "features/conversations/presentation/providers/home_providers.h"

#include <gtest/gtest.h>

#include "features/calls/presentation/providers/call_mode_provider.h"

TEST(HomeFreshStart, CountsEveryResetAndCreatesNoCallMode) {
  ProviderContainer container;
  auto fresh = container.read(homeFreshStartProvider);
  fresh->start();
  fresh->start();
  EXPECT_EQ(fresh->state(), 2);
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
