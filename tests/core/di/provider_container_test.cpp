#include <gtest/gtest.h>

#include "core/di/provider_container.h"

namespace {
int builds = 0;
const Provider<int> counterProvider([](Ref&) { return ++builds; });
}  // namespace

TEST(ProviderContainer, CreatesLazilyOncePerContainer) {
  builds = 0;
  ProviderContainer c;
  EXPECT_FALSE(c.exists(counterProvider));
  EXPECT_EQ(*c.read(counterProvider), 1);
  EXPECT_EQ(*c.read(counterProvider), 1);
  EXPECT_EQ(builds, 1);
}
