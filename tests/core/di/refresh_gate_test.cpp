#include "core/di/refresh_gate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <stdexcept>
#include <vector>

#include "fake_clock.h"

namespace {

// Refreshes that each take a second of the fake clock; asks that count when they complete.
class RefreshGateTest : public ::testing::Test {
 protected:
  FakeClock clock;
  std::unique_ptr<RefreshGate> gate = std::make_unique<RefreshGate>();
  int started = 0;
  int completed = 0;
  bool failNext = false;
  std::vector<QCoro::Task<>> asks;

  QCoro::Task<> refresh() {
    using namespace std::chrono_literals;
    ++started;
    const bool fails = std::exchange(failNext, false);
    co_await clock.sleep(1s);
    if (fails) throw std::runtime_error("offline");
  }
  QCoro::Task<> askOnce(RefreshGate& on) {
    try {
      co_await on.run([this] { return refresh(); });
    } catch (const std::runtime_error&) {
    }
    ++completed;
  }
  void ask() { asks.push_back(askOnce(*gate)); }
  void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
};

TEST_F(RefreshGateTest, AsksDuringARefreshShareOneMoreAfterIt) {
  using namespace std::chrono_literals;
  ask();
  for (int i = 0; i < 19; ++i) ask();
  EXPECT_EQ(started, 1);
  clock.advance(1s);
  settle();
  // The second refresh runs for the asks that came during the first: none of them has its
  // answer yet.
  EXPECT_EQ(started, 2);
  EXPECT_EQ(completed, 0);
  clock.advance(1s);
  settle();
  EXPECT_EQ(started, 2);
  EXPECT_EQ(completed, 20);
  // Once the gate is idle an ask starts at once.
  ask();
  EXPECT_EQ(started, 3);
  clock.advance(1s);
  settle();
  EXPECT_EQ(completed, 21);
}

TEST_F(RefreshGateTest, AFailureEndsTheRunAndTheNextAskStartsAfresh) {
  using namespace std::chrono_literals;
  failNext = true;
  ask();
  ask();
  clock.advance(1s);
  settle();
  EXPECT_EQ(started, 1);
  EXPECT_EQ(completed, 2);
  ask();
  EXPECT_EQ(started, 2);
  clock.advance(1s);
  settle();
  EXPECT_EQ(completed, 3);
}

TEST_F(RefreshGateTest, NothingWaitingStartsOnceTheGateIsGone) {
  using namespace std::chrono_literals;
  ask();
  ask();
  gate.reset();
  clock.advance(1s);
  settle();
  EXPECT_EQ(started, 1);
  EXPECT_EQ(completed, 2);
  EXPECT_EQ(clock.pendingCount(), 0);
}

}  // namespace
