/*
 * Checks timers and sleeps on two clocks, one running in real time and one that stands still until
 * a test moves it. Real-time tests wait for a condition with runUntil and show that a timer stayed
 * silent by outwaiting it with a later sentinel timer. Fake-clock tests note the milliseconds
 * since the start at which callbacks run and compare exact values. Timer handles have to be kept
 * in variables throughout, because destroying a handle cancels its timer.
 */
#include "core/utils/clock.h"

#include <gtest/gtest.h>

#include <optional>

#include "fake_clock.h"
#include "run_until.h"

// --- SystemClock: real time, a few milliseconds at most ---------------------------------------

TEST(SystemClock, SingleShotFiresOnceAndRepeatingFiresUntilCancelled) {
  using namespace std::chrono_literals;
  SystemClock clock;
  EXPECT_EQ(clock.now().timeSpec(), Qt::UTC);
  int once = 0, repeated = 0;
  auto single = clock.singleShot(2ms, [&] { ++once; });
  TimerHandle repeating;
  // The handle is declared before the timer starts so that the callback can reach it by reference
  // and cancel its own timer on the third tick.
  repeating = clock.repeating(1ms, [&] {
    if (++repeated == 3) repeating.cancel();
  });
  EXPECT_TRUE(single.isActive());
  ASSERT_TRUE(runUntil([&] { return once == 1 && repeated == 3; }, 1000));
  EXPECT_FALSE(single.isActive());
  EXPECT_FALSE(repeating.isActive());

  // The 10 ms sentinel outlasts several periods of the earlier timers, so a stray extra firing
  // would show in the counts checked after it.
  bool sentinel = false;
  auto last = clock.singleShot(10ms, [&] { sentinel = true; });
  ASSERT_TRUE(runUntil([&] { return sentinel; }, 1000));
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeated, 3);
}

TEST(SystemClock, CancelledAndDroppedTimersNeverFire) {
  using namespace std::chrono_literals;
  SystemClock clock;
  int fired = 0;
  auto cancelled = clock.singleShot(1ms, [&] { ++fired; });
  cancelled.cancel();
  EXPECT_FALSE(cancelled.isActive());
  {
    // The handle dies at the closing brace, well before the timer could be served.
    auto dropped = clock.singleShot(1ms, [&] { ++fired; });
  }
  auto replaced = clock.repeating(1ms, [&] { ++fired; });
  // Assigning an empty handle over a live one has to stop the timer that the old one held.
  replaced = TimerHandle();

  bool sentinel = false;
  auto last = clock.singleShot(10ms, [&] { sentinel = true; });
  ASSERT_TRUE(runUntil([&] { return sentinel; }, 1000));
  EXPECT_EQ(fired, 0);
}

TEST(ClockSleep, CompletesOnTheRealClock) {
  using namespace std::chrono_literals;
  SystemClock clock;
  const auto start = clock.now();
  await(clock.sleep(5ms));
  EXPECT_GE(start.msecsTo(clock.now()), 4);
}

TEST(ClockSleep, CompletesExactlyWhenTheFakeClockReachesItsEnd) {
  using namespace std::chrono_literals;
  FakeClock clock;
  const auto start = clock.now();
  auto task = clock.sleep(5s);
  clock.advance(4999ms);
  EXPECT_FALSE(task.isReady());
  clock.advance(1ms);
  EXPECT_TRUE(task.isReady());
  EXPECT_EQ(clock.pendingCount(), 0);

  // await blocks the test, so the clock is moved from the callback it is given. The first sleep
  // took 5000 ms and this one adds 2000.
  await(clock.sleep(2s), [&] { clock.advanceToNext(); });
  EXPECT_EQ(start.msecsTo(clock.now()), 7000);
}

TEST(ClockSleep, AWaitThatGivesUpLeavesNothingBehindForTheLateFinish) {
  using namespace std::chrono_literals;
  FakeClock clock;
  // Nothing moves the clock during this wait, so await gives up and throws while the sleep is
  // still pending. The advance below then finishes the sleep after its waiter has gone.
  EXPECT_THROW(await(clock.sleep(1s), {}, 20), std::runtime_error);
  clock.advance(1s);
  EXPECT_EQ(clock.pendingCount(), 0);
}

// --- FakeClock ------------------------------------------------------------------------------

TEST(FakeClock, FiresDueTimersInDueOrderAndStartOrderOnTiesEachAtItsDueTime) {
  using namespace std::chrono_literals;
  FakeClock clock;
  const auto start = clock.now();
  QStringList fired;
  // The name is captured by value because the parameter is gone once record returns; the rest
  // refers to locals of the test. A firing of b after 10 ms is noted as "b@10".
  auto record = [&](const QString& name) {
    return [&, name] { fired << QString("%1@%2").arg(name).arg(start.msecsTo(clock.now())); };
  };
  auto a = clock.singleShot(30ms, record("a"));
  auto b = clock.singleShot(10ms, record("b"));
  auto c = clock.singleShot(20ms, record("c"));
  auto d = clock.singleShot(10ms, record("d"));
  auto late = clock.singleShot(31ms, record("late"));

  clock.advance(30ms);
  EXPECT_EQ(fired, QStringList({"b@10", "d@10", "c@20", "a@30"}));
  EXPECT_EQ(start.msecsTo(clock.now()), 30);
  EXPECT_TRUE(late.isActive());
  EXPECT_FALSE(a.isActive());
}

TEST(FakeClock, RepeatingTimersFireEveryIntervalUntilCancelled) {
  using namespace std::chrono_literals;
  FakeClock clock;
  const auto start = clock.now();
  std::vector<qint64> at;
  auto tick = clock.repeating(10ms, [&] { at.push_back(start.msecsTo(clock.now())); });
  clock.advance(35ms);
  EXPECT_EQ(at, (std::vector<qint64>{10, 20, 30}));
  // The last tick came at 30 and the next is due at 40, which leaves 5 ms from 35.
  EXPECT_EQ(clock.pendingDelays(), std::vector<Clock::Duration>{5ms});

  tick.cancel();
  clock.advance(100ms);
  EXPECT_EQ(at.size(), 3u);
  EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(FakeClock, ACallbackMayCancelItselfOrATimerThatIsAlsoDue) {
  using namespace std::chrono_literals;
  FakeClock clock;
  int selfFired = 0, victimFired = 0;
  TimerHandle self, victim;
  // Both timers fall due at 10 ms and this one started first, so it runs first and cancels the
  // other before its turn.
  self = clock.repeating(10ms, [&] {
    ++selfFired;
    self.cancel();
    victim.cancel();
  });
  victim = clock.singleShot(10ms, [&] { ++victimFired; });
  clock.advance(50ms);
  EXPECT_EQ(selfFired, 1);
  EXPECT_EQ(victimFired, 0);
}

TEST(FakeClock, TimersStartedInACallbackFireInTheSameAdvanceWhenTheyFallDue) {
  using namespace std::chrono_literals;
  FakeClock clock;
  const auto start = clock.now();
  QStringList fired;
  // Keeps the new handles alive after the callback returns; as locals of the callback they would
  // cancel their timers at once.
  std::vector<TimerHandle> started;
  auto first = clock.singleShot(10ms, [&] {
    fired << "first";
    started.push_back(clock.singleShot(
        0ms, [&] { fired << QString("immediate@%1").arg(start.msecsTo(clock.now())); }));
    started.push_back(clock.singleShot(
        5ms, [&] { fired << QString("soon@%1").arg(start.msecsTo(clock.now())); }));
    started.push_back(clock.singleShot(50ms, [&] { fired << "later"; }));
  });
  clock.advance(20ms);
  EXPECT_EQ(fired, QStringList({"first", "immediate@10", "soon@15"}));
  // The last timer was started at 10 and is due at 60, so 40 ms remain at 20.
  EXPECT_EQ(clock.pendingDelays(), std::vector<Clock::Duration>{40ms});
}

TEST(FakeClock, AdvanceToNextFiresEverythingDueAtTheNextInstant) {
  using namespace std::chrono_literals;
  FakeClock clock;
  const auto start = clock.now();
  QStringList fired;
  auto a = clock.singleShot(10ms, [&] { fired << "a"; });
  auto b = clock.singleShot(10ms, [&] { fired << "b"; });
  auto c = clock.singleShot(30ms, [&] { fired << "c"; });

  EXPECT_TRUE(clock.advanceToNext());
  EXPECT_EQ(fired, QStringList({"a", "b"}));
  EXPECT_EQ(start.msecsTo(clock.now()), 10);
  EXPECT_TRUE(clock.advanceToNext());
  EXPECT_EQ(start.msecsTo(clock.now()), 30);
  // With no timer left there is no instant to jump to, so the time stays at 30.
  EXPECT_FALSE(clock.advanceToNext());
  EXPECT_EQ(start.msecsTo(clock.now()), 30);
}

TEST(FakeClock, PendingDelaysAreSoonestFirstAndLeaveOutCancelledTimers) {
  using namespace std::chrono_literals;
  FakeClock clock;
  auto a = clock.singleShot(300ms, [] {});
  auto b = clock.singleShot(100ms, [] {});
  auto c = clock.repeating(200ms, [] {});
  b.cancel();
  EXPECT_EQ(clock.pendingDelays(), (std::vector<Clock::Duration>{200ms, 300ms}));
  EXPECT_EQ(clock.pendingCount(), 2);
  clock.advance(50ms);
  EXPECT_EQ(clock.pendingDelays(), (std::vector<Clock::Duration>{150ms, 250ms}));
}

TEST(FakeClock, TimeNeverGoesBackwards) {
  using namespace std::chrono_literals;
  FakeClock clock;
  const auto start = clock.now();
  clock.advance(-5s);
  EXPECT_EQ(clock.now(), start);

  // A callback that moves the clock further than the advance it runs in.
  auto jump = clock.singleShot(1s, [&] { clock.advance(10s); });
  // The timer fires at 1 s and the nested advance takes the clock to 11 s. The outer advance was
  // heading for 2 s and must not pull it back.
  clock.advance(2s);
  EXPECT_EQ(start.msecsTo(clock.now()), 11000);

  // A timer left behind by setNow() fires at the new time.
  std::optional<QDateTime> firedAt;
  auto overdue = clock.singleShot(1s, [&] { firedAt = clock.now(); });
  clock.setNow(clock.now().addSecs(60));
  clock.advance(0ms);
  ASSERT_TRUE(firedAt);
  EXPECT_EQ(*firedAt, clock.now());
}

TEST(FakeClock, ACoroutineResumedByATimerRunsBeforeTimeMovesOn) {
  using namespace std::chrono_literals;
  FakeClock clock;
  const auto start = clock.now();
  std::vector<qint64> at;
  // The lambda has a name because the coroutine reads its captures through the lambda object,
  // which must outlive it. The second sleep counts from the moment of resumption: resumed at 10 it
  // ends at 20, but resumed at 25 it would end at 35 and the task would not be ready.
  auto steps = [&]() -> QCoro::Task<> {
    co_await clock.sleep(10ms);
    at.push_back(start.msecsTo(clock.now()));
    co_await clock.sleep(10ms);
    at.push_back(start.msecsTo(clock.now()));
  };
  auto task = steps();
  clock.advance(25ms);
  EXPECT_TRUE(task.isReady());
  EXPECT_EQ(at, (std::vector<qint64>{10, 20}));
}
