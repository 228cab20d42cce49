/*
 * Drives LatestThrottle with a fake clock, so that an interval passes only when a test advances
 * it. The first value goes out at once and opens an interval. Values added meanwhile replace one
 * another, and the last of them goes out when the interval ends, which opens the next one.
 */
#include "core/utils/latest_throttle.h"

#include <gtest/gtest.h>

#include "fake_clock.h"

namespace {

class LatestThrottleTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::vector<std::string> emitted;
  // Stays below clock and emitted: members are initialised in order, and this one takes clock and
  // has a callback that fills emitted.
  LatestThrottle<std::string> throttle{clock, std::chrono::milliseconds(500),
                                       [this](const std::string& v) { emitted.push_back(v); }};
};

TEST_F(LatestThrottleTest, FirstAtOnceNewestAtTheEndOfTheInterval) {
  using namespace std::chrono_literals;
  throttle.add("a");
  clock->advance(100ms);
  throttle.add("b");
  clock->advance(100ms);
  throttle.add("c");
  EXPECT_EQ(emitted, std::vector<std::string>{"a"});
  // 100 + 100 + 300 ms reaches the 500 ms mark counted from a; adding b and c did not restart the
  // interval.
  clock->advance(300ms);
  EXPECT_EQ(emitted, (std::vector<std::string>{"a", "c"}));
  // Emitting c opened a new interval; nothing more waits, so it ends quietly.
  clock->advance(500ms);
  EXPECT_EQ(emitted.size(), 2u);
  EXPECT_EQ(clock->pendingCount(), 0);
}

TEST_F(LatestThrottleTest, AfterAQuietIntervalAValueGoesOutAtOnce) {
  using namespace std::chrono_literals;
  throttle.add("a");
  clock->advance(2s);
  throttle.add("b");
  EXPECT_EQ(emitted, (std::vector<std::string>{"a", "b"}));
}

TEST_F(LatestThrottleTest, KeepsEmittingWhileValuesKeepComing) {
  using namespace std::chrono_literals;
  // Value i is added at i × 100 ms, before the clock moves on. The interval that ends at 500 ms
  // therefore finds 4 as the newest, as 5 is added only afterwards.
  for (int i = 0; i < 30; ++i) {
    throttle.add(std::to_string(i));
    clock->advance(100ms);
  }
  clock->advance(1s);
  // One value per 500 ms: 0, then the newest at 500, 1000, 1500, 2000, 2500 and 3000.
  EXPECT_EQ(emitted, (std::vector<std::string>{"0", "4", "9", "14", "19", "24", "29"}));
}

TEST(LatestThrottle, AnEmptyValueCanWait) {
  using namespace std::chrono_literals;
  auto clock = std::make_shared<FakeClock>();
  std::vector<std::optional<int>> emitted;
  LatestThrottle<std::optional<int>> throttle(
      clock, 500ms, [&](const std::optional<int>& v) { emitted.push_back(v); });
  throttle.add(1);
  // nullopt is a value like any other here, so whether something waits cannot be judged by the
  // value being empty.
  throttle.add(std::nullopt);
  EXPECT_TRUE(throttle.hasPending());
  clock->advance(500ms);
  EXPECT_EQ(emitted, (std::vector<std::optional<int>>{1, std::nullopt}));
}

TEST_F(LatestThrottleTest, DisposeDropsTheWaitingValue) {
  using namespace std::chrono_literals;
  throttle.add("a");
  throttle.add("b");
  throttle.dispose();
  clock->advance(1s);
  EXPECT_EQ(emitted, std::vector<std::string>{"a"});
  EXPECT_FALSE(throttle.hasPending());
}

}  // namespace
