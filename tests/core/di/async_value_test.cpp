/*
 * Checks the loading, data and error states of an asynchronous value, first as plain transitions
 * and then through a notifier that runs real coroutines. The loads sleep on a fake clock, so a
 * test decides when each one finishes by advancing time. The fixture's subscription builds the
 * notifier, keeps it alive and records each published state as text, which lets a test compare the
 * whole sequence instead of the final state alone. Tests that need earlier data call startFrom
 * first, which also empties that record.
 */
#include "core/di/async_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "fake_clock.h"

namespace {

std::exception_ptr failure(const char* message) {
  return std::make_exception_ptr(std::runtime_error(message));
}

// An exception_ptr can be inspected only by rethrowing it. The pointer must not be null, and an
// exception not derived from std::exception would pass through to the caller.
QString messageOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
}

// One line per state, such as "loading, data one" for a reload that still shows "one".
QString show(const AsyncValue<QString>& v) {
  QStringList parts;
  if (v.isLoading()) parts << "loading";
  if (v.hasValue()) parts << "data " + v.value();
  if (v.hasError()) parts << "error " + messageOf(v.error());
  return parts.join(", ");
}

// Each load waits on the clock, then answers or fails.
class Loader : public AsyncNotifier<QString> {
 public:
  explicit Loader(Clock& clock) : clock_(clock) {}

  // The value and delay are captured by copy because the coroutine resumes after fetch has
  // returned. After the sleep it uses the captured value and no member of the notifier, which
  // matters when the notifier is gone by then.
  void fetch(QString value, Clock::Duration delay) {
    load([this, value, delay]() -> QCoro::Task<QString> {
      co_await clock_.sleep(delay);
      co_return value;
    });
  }
  void fail(QString message, Clock::Duration delay) {
    load([this, message, delay]() -> QCoro::Task<QString> {
      co_await clock_.sleep(delay);
      throw std::runtime_error(message.toStdString());
    });
  }
  using AsyncNotifier::setData;

 private:
  Clock& clock_;
};

// The whileWatched lifetime lets a test destroy the notifier by closing the fixture's
// subscription.
const NotifierProvider<Loader> loaderProvider(
    [](Ref& ref) { return std::make_shared<Loader>(*ref.watch(clockProvider)); },
    Lifetime::whileWatched);

class AsyncNotifierTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  ProviderContainer container{{bind(clockProvider, clock)}};
  QStringList published;
  // Declared last on purpose: listening needs the container, and the callback writes to published.
  // Members are destroyed in reverse order, so the subscription goes before both.
  Subscription sub = container.listen(
      loaderProvider, [this](const AsyncValue<QString>& s) { published << show(s); });

  // Looks the notifier up without building it, so the result is dereferenced on the condition that
  // sub is still open.
  Loader& loader() { return *container.existing(loaderProvider); }
  QString now() { return show(loader().state()); }
  // Settles on "data <value>" and forgets how it got there.
  void startFrom(const QString& value) {
    loader().setData(value);
    published.clear();
  }
};

}  // namespace

TEST(AsyncValue, StatesKeepDataAcrossReloadsAndFailures) {
  struct Case {
    const char* name;
    AsyncValue<QString> value;
    QString shown;
  };
  // One exception object serves the whole table. In the failed reload row, "data a" becomes
  // "loading, data a" and then "data a, error offline"; a further reloading drops the error and
  // keeps the data.
  const auto err = failure("offline");
  const Case cases[] = {
      {"loading", AsyncValue<QString>::loading(), "loading"},
      {"data", AsyncValue<QString>::data("a"), "data a"},
      {"error", AsyncValue<QString>::error(err), "error offline"},
      {"reloading data", AsyncValue<QString>::data("a").reloading(), "loading, data a"},
      {"failed reload", AsyncValue<QString>::data("a").reloading().failed(err),
       "data a, error offline"},
      {"retrying after a failure hides the old error",
       AsyncValue<QString>::data("a").reloading().failed(err).reloading(), "loading, data a"},
      {"retrying with nothing loaded", AsyncValue<QString>::error(err).reloading(), "loading"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(show(row.value), row.shown);
    EXPECT_EQ(row.value.valueOrNull() != nullptr, row.value.hasValue());
    EXPECT_EQ(row.value.error() != nullptr, row.value.hasError());
  }
}

TEST_F(AsyncNotifierTest, FirstLoadGoesFromLoadingToData) {
  using namespace std::chrono_literals;
  EXPECT_EQ(now(), "loading");
  loader().fetch("one", 1s);
  // One millisecond short of the delay, so an answer that came early would show here.
  clock->advance(999ms);
  EXPECT_EQ(now(), "loading");
  clock->advance(1ms);
  EXPECT_EQ(now(), "data one");
  // The notifier was already loading, so starting the load publishes nothing and the data is the
  // single entry.
  EXPECT_EQ(published, QStringList({"data one"}));
}

TEST_F(AsyncNotifierTest, AReloadShowsThePreviousDataUntilTheNewArrives) {
  using namespace std::chrono_literals;
  startFrom("one");
  loader().fetch("two", 1s);
  EXPECT_EQ(now(), "loading, data one");
  clock->advance(1s);
  EXPECT_EQ(published, QStringList({"loading, data one", "data two"}));
}

TEST_F(AsyncNotifierTest, AFailureKeepsThePreviousDataAndTheNextSuccessClearsTheError) {
  using namespace std::chrono_literals;
  startFrom("one");
  loader().fail("offline", 1s);
  clock->advance(1s);
  EXPECT_EQ(now(), "data one, error offline");

  loader().fetch("three", 1s);
  clock->advance(1s);
  EXPECT_EQ(published, QStringList({"loading, data one", "data one, error offline",
                                    "loading, data one", "data three"}));
}

TEST_F(AsyncNotifierTest, OnlyTheNewestLoadPublishesItsOutcome) {
  using namespace std::chrono_literals;
  // In each case older starts first and newer replaces it while it still sleeps. Loading appears
  // once in the expected lists because the second start changes nothing that is shown.
  struct Case {
    const char* name;
    std::function<void(Loader&)> older;
    std::function<void(Loader&)> newer;
    QStringList published;
  };
  const Case cases[] = {
      {"an older slow answer",
       [](Loader& l) { l.fetch("old", 10s); },
       [](Loader& l) { l.fetch("new", 1s); },
       {"loading, data base", "data new"}},
      {"an older slow failure",
       [](Loader& l) { l.fail("old failed", 10s); },
       [](Loader& l) { l.fetch("new", 1s); },
       {"loading, data base", "data new"}},
      {"an older quick answer while the newer is still running",
       [](Loader& l) { l.fetch("old", 1s); },
       [](Loader& l) { l.fetch("new", 10s); },
       {"loading, data base", "data new"}},
      {"data set directly while a load runs",
       [](Loader& l) { l.fetch("old", 1s); },
       [](Loader& l) { l.setData("direct"); },
       {"loading, data base", "data direct"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    startFrom("base");
    row.older(loader());
    row.newer(loader());
    // The two steps stop at 1s and 10s, the two delays used. In the first case "new" is published
    // at 1s, and "old" wakes at 10s and must add nothing.
    clock->advance(1s);
    clock->advance(9s);
    EXPECT_EQ(published, row.published);
    // No sleeper is left, so the older load did run to its end and its outcome was dropped, not
    // merely still waiting.
    EXPECT_EQ(clock->pendingCount(), 0);
  }
}

TEST_F(AsyncNotifierTest, ALoadThatOutlivesItsNotifierTouchesNothing) {
  using namespace std::chrono_literals;
  loader().fetch("late", 1s);
  // The shared pointer that read returns dies with this statement, so the test itself does not
  // keep the notifier alive.
  std::weak_ptr<Loader> weak = container.read(loaderProvider);
  sub.close();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  ASSERT_TRUE(weak.expired());

  // The sleep ends after its notifier has been destroyed; the load must neither publish nor bring
  // the notifier back.
  clock->advance(1s);
  EXPECT_TRUE(published.isEmpty());
  EXPECT_FALSE(container.exists(loaderProvider));
}
