/*
 * Drives the Firebase switches from start to published value, with a scripted backend in place of
 * the network and a fake clock for the start's time limit. The backend notes its calls in order
 * and answers from fields a test sets, some before the start and some between steps, while two
 * latches hold an activation or a fetch at a chosen point. A new value moves from fetched to
 * values on activation, but a Watch sees it only once the config announces its key. The tests
 * therefore check both the value in force and the list of values published. Two tests leave
 * Firebase out and publish by hand through PublishingConfig.
 */
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include "core/remote_config/firebase_remote_switches.h"
#include "core/remote_config/remote_config.h"
#include "core/utils/log.h"
#include "fake_clock.h"
#include "run_until.h"

namespace {

const QString kDiscoverSwitch = QString::fromLatin1(kDiscoverButtonEnabled);

// Lets a scripted step wait until the test says it may go on.
class Latch : public QObject {
  Q_OBJECT
 public:
  bool opened = false;
  // An open() that came before the wait is not lost: the flag is already true, so the loop ends
  // without suspending.
  QCoro::Task<> wait() {
    while (!opened) co_await qCoro(this, &Latch::released);
  }
  void open() {
    // The flag is set before the signal, because a waiter that resumes tests it again and would go
    // back to waiting if it were still false. Nothing clears it, so a latch once open lets later
    // waits straight through.
    opened = true;
    emit released();
  }
 signals:
  void released();
};

// A Remote Config instance whose every answer the test scripts.
class ScriptedBackend : public RemoteConfigBackend {
 public:
  // Kept in call order, so a test can compare the whole start sequence as well as count one kind
  // of call.
  QStringList calls;
  QMap<QString, bool> values;   // active values
  QMap<QString, bool> fetched;  // what the next activation makes active
  // Marks fetched as not yet activated. An activation clears it, so the next one answers false
  // until a test sets it again.
  bool hasFetched = false;
  std::optional<QString> fetchError;
  bool failDefaults = false;
  bool failActivation = false;
  bool realtime = true;
  Latch activationLatch;
  bool holdActivation = false;
  Latch fetchLatch;
  bool holdFetch = false;
  QMap<QString, bool> defaults;

  QCoro::Task<> setConfigSettings(Clock::Duration timeout, Clock::Duration interval) override {
    calls.append(QStringLiteral("settings %1 s %2 s")
                     .arg(std::chrono::duration_cast<std::chrono::seconds>(timeout).count())
                     .arg(std::chrono::duration_cast<std::chrono::seconds>(interval).count()));
    co_return;
  }
  QCoro::Task<> setDefaults(QMap<QString, bool> d) override {
    calls.append("defaults");
    // Thrown inside a coroutine, the error reaches whoever awaits the task. The call is already
    // noted by then, but defaults stays empty.
    if (failDefaults) throw std::runtime_error("defaults refused");
    defaults = d;
    co_return;
  }
  QCoro::Task<bool> activate() override {
    calls.append("activate");
    if (failActivation) throw std::runtime_error("storage full");
    // The wait comes before the look at hasFetched, so values a test scripts while the activation
    // is held still count.
    if (holdActivation) co_await activationLatch.wait();
    if (!hasFetched) co_return false;
    hasFetched = false;
    // Merges into the active values: a key missing from fetched keeps what it had.
    for (auto it = fetched.begin(); it != fetched.end(); ++it) values[it.key()] = it.value();
    co_return true;
  }
  QCoro::Task<bool> fetchAndActivate() override {
    calls.append("fetch");
    if (holdFetch) co_await fetchLatch.wait();
    // Looked at after the latch, so a held fetch can still be made to fail. A failed fetch never
    // gets to activate() and adds only "fetch" to calls.
    if (fetchError) throw std::runtime_error(fetchError->toStdString());
    // Goes through the same activate() as the start does, so a fetch that succeeds also adds
    // "activate". After a normal start with its fetch done, calls holds two of them.
    co_return co_await activate();
  }
  bool getBool(const QString& key) const override {
    // An active value wins even when it is false; a key found in neither map reads as false.
    return values.contains(key) ? values.value(key) : defaults.value(key, false);
  }
  // An empty answer means the subscription stands; otherwise the text is the reason, which one
  // test expects to find in the log.
  std::optional<QString> subscribeToUpdates() override {
    calls.append("subscribe");
    if (!realtime) return QStringLiteral("no channel");
    return std::nullopt;
  }
};

// A RemoteConfig the test publishes on directly.
class PublishingConfig : public RemoteConfig {
 public:
  QMap<QString, bool> values;
  bool flag(const QString& key) const override { return values.value(key, false); }
  // Announces keys without touching values, so a test can change a value and leave its key out of
  // the announcement.
  void publish(const QSet<QString>& keys) { emit updated(keys); }
};

std::shared_ptr<RemoteConfig> startSwitches(const std::shared_ptr<ScriptedBackend>& backend,
                                            const std::shared_ptr<FakeClock>& clock) {
  // No hold function is passed, so the fetch begins during the start without being released by the
  // test.
  return await(FirebaseRemoteSwitches::start(backend, clock));
}

// Counts and keeps the values a watched switch publishes.
struct Watch {
  // Declared before sub because Fire::now calls the lambda while sub is still being built, and the
  // list must exist by then. The lambda keeps this, so a Watch has to stay where it was made.
  QList<bool> seen;
  Subscription sub;
  Watch(ProviderContainer& c, const QString& key)
      : sub(c.listen(
            remoteFlagProvider(key), [this](const bool& v) { seen.append(v); }, Fire::now)) {}
};

}  // namespace

TEST(RemoteSwitches, WithoutFirebaseTheDefaultsHoldAndNeverChange) {
  ProviderContainer container;
  EXPECT_TRUE(*container.read(discoverButtonOnProvider));
  auto config = container.read(remoteConfigProvider);
  EXPECT_TRUE(config->flag(kDiscoverSwitch));
  EXPECT_FALSE(config->flag("compose_v2"));

  int changes = 0;
  // Without Fire::now the current value is not reported, so the count covers later changes only.
  auto sub = container.listen(discoverButtonOnProvider, [&](const auto&) { ++changes; });
  Watch unknown(container, "compose_v2");
  QCoreApplication::processEvents();
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(unknown.seen, QList<bool>{false});
}

TEST(RemoteSwitches, AWatchedSwitchIsPublishedAgainOnlyForItsOwnKey) {
  auto config = std::make_shared<PublishingConfig>();
  config->values[kDiscoverSwitch] = true;
  ProviderContainer container({bind(remoteConfigProvider, config)});
  Watch discover(container, kDiscoverSwitch);
  QList<bool> button;
  auto sub = container.listen(
      discoverButtonOnProvider, [&](const std::shared_ptr<bool>& on) { button.append(*on); },
      Fire::now);

  // The value really changes but only another key is announced. Both lists staying at true shows
  // that the key decides, not a comparison of values.
  config->values[kDiscoverSwitch] = false;
  config->publish({"compose_v2"});
  EXPECT_EQ(discover.seen, QList<bool>{true});
  EXPECT_EQ(button, QList<bool>{true});

  config->publish({"compose_v2", kDiscoverSwitch});
  EXPECT_EQ(discover.seen, (QList<bool>{true, false}));
  EXPECT_EQ(button, (QList<bool>{true, false}));
}

TEST(RemoteSwitches, AnUnwatchedSwitchLetsGoOfItsSubscription) {
  auto config = std::make_shared<PublishingConfig>();
  ProviderContainer container({bind(remoteConfigProvider, config)});
  {
    Watch discover(container, kDiscoverSwitch);
    EXPECT_TRUE(container.exists(remoteFlagProvider(kDiscoverSwitch)));
  }
  // Gives a disposal put off to the event loop the chance to run before the check.
  QCoreApplication::processEvents();
  EXPECT_FALSE(container.exists(remoteFlagProvider(kDiscoverSwitch)));
}

class FirebaseSwitchesTest : public ::testing::Test {
 protected:
  std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>();
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
};

TEST_F(FirebaseSwitchesTest, StartsWithTheSettingsDefaultsAndEarlierValuesThenFetches) {
  backend->hasFetched = true;  // from an earlier run
  backend->fetched = {{kDiscoverSwitch, false}};
  // Holding the fetch keeps its own activation out of the calls compared below. "subscribe" still
  // follows "fetch", which shows that the start does not wait for the fetch to finish.
  backend->holdFetch = true;
  auto switches = startSwitches(backend, clock);
  ASSERT_NE(std::dynamic_pointer_cast<FirebaseRemoteSwitches>(switches), nullptr);
  EXPECT_EQ(backend->calls,
            (QStringList{"settings 10 s 3600 s", "defaults", "activate", "fetch", "subscribe"}));
  EXPECT_EQ(backend->defaults, remoteDefaults());
  // The default for this key is true, so false can only come from the values activated during the
  // start.
  EXPECT_FALSE(switches->flag(kDiscoverSwitch));
  EXPECT_FALSE(switches->flag("compose_v2"));
  backend->fetchLatch.open();
  EXPECT_TRUE(runUntil([&] { return backend->calls.count("activate") == 2; }));
}

TEST_F(FirebaseSwitchesTest, AHeldFetchBeginsOnlyWhenReleasedAndNotAfterTheSwitchesAreGone) {
  std::function<void()> begin;
  auto hold = [&](std::function<void()> b) { begin = std::move(b); };
  auto switches = await(FirebaseRemoteSwitches::start(backend, clock, hold));
  EXPECT_EQ(backend->calls,
            (QStringList{"settings 10 s 3600 s", "defaults", "activate", "subscribe"}));
  ASSERT_TRUE(begin);
  // The count is read right after this call, so the fetch has to reach the backend before begin()
  // returns.
  begin();
  EXPECT_EQ(backend->calls.count("fetch"), 1);

  auto later = std::make_shared<ScriptedBackend>();
  std::function<void()> beginLater;
  auto gone = await(FirebaseRemoteSwitches::start(
      later, clock, [&](std::function<void()> b) { beginLater = std::move(b); }));
  // Drops the test's only pointer to the switches. The callback outlives them, so it must neither
  // keep them alive nor fetch on their behalf.
  gone.reset();
  beginLater();
  EXPECT_EQ(later->calls.count("fetch"), 0);
}

TEST_F(FirebaseSwitchesTest, AFetchThatActivatesRepublishesEveryBuiltInSwitch) {
  backend->holdFetch = true;
  auto switches = startSwitches(backend, clock);
  ProviderContainer container({bind(remoteConfigProvider, switches)});
  Watch discover(container, kDiscoverSwitch);
  Watch other(container, "compose_v2");

  // Scripted after the start, whose own activation therefore found nothing. Both watchers have
  // already seen the defaults, true and false.
  backend->hasFetched = true;
  backend->fetched = {{kDiscoverSwitch, false}, {"compose_v2", true}};
  backend->fetchLatch.open();
  ASSERT_TRUE(runUntil([&] { return discover.seen.size() == 2; }));
  EXPECT_EQ(discover.seen, (QList<bool>{true, false}));
  EXPECT_EQ(other.seen, QList<bool>{false});  // not a built-in key
}

TEST_F(FirebaseSwitchesTest, AFetchWithNothingNewPublishesNothing) {
  backend->holdFetch = true;
  auto switches = startSwitches(backend, clock);
  ProviderContainer container({bind(remoteConfigProvider, switches)});
  Watch discover(container, kDiscoverSwitch);
  backend->fetchLatch.open();
  // The second activation shows that the fetch got through; the events run next give a wrong
  // publication time to appear.
  ASSERT_TRUE(runUntil([&] { return backend->calls.count("activate") == 2; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(discover.seen, QList<bool>{true});
}

TEST_F(FirebaseSwitchesTest, AFailedFetchIsLoggedAndTheValuesInForceStay) {
  // Put straight among the active values and opposite to the default of true, so a fall back to
  // the defaults after the failed fetch would show.
  backend->values = {{kDiscoverSwitch, false}};
  backend->fetchError = "offline";
  LogCapture log;
  auto switches = startSwitches(backend, clock);
  EXPECT_TRUE(log.contains("[remote config] fetch failed: std::runtime_error: offline"));
  EXPECT_FALSE(switches->flag(kDiscoverSwitch));
}

TEST_F(FirebaseSwitchesTest, ARealTimeUpdateRepublishesOnlyTheKeysItNames) {
  auto switches = startSwitches(backend, clock);
  ProviderContainer container({bind(remoteConfigProvider, switches)});
  Watch discover(container, kDiscoverSwitch);
  Watch other(container, "compose_v2");

  backend->hasFetched = true;
  backend->fetched = {{kDiscoverSwitch, false}, {"compose_v2", true}};
  // The activation makes both new values active, yet only compose_v2 is announced, so the other
  // watcher stays at true.
  emit backend->configUpdated({"compose_v2"});
  EXPECT_EQ(other.seen, (QList<bool>{false, true}));
  EXPECT_EQ(discover.seen, QList<bool>{true});
  EXPECT_EQ(backend->calls.count("activate"), 3);  // start, fetch, update
}

TEST_F(FirebaseSwitchesTest, UpdateProblemsAreLoggedAndTheSwitchesGoOn) {
  backend->realtime = false;
  LogCapture log;
  auto switches = startSwitches(backend, clock);
  ASSERT_NE(std::dynamic_pointer_cast<FirebaseRemoteSwitches>(switches), nullptr);
  EXPECT_TRUE(log.contains("[remote config] no real-time updates: no channel"));

  emit backend->updatesFailed("stream closed");
  EXPECT_TRUE(log.contains("[remote config] listener: stream closed"));

  ProviderContainer container({bind(remoteConfigProvider, switches)});
  Watch discover(container, kDiscoverSwitch);
  // Set only now, so that the activation in the start succeeds. The update names the watched key,
  // but a failed activation must publish nothing.
  backend->failActivation = true;
  emit backend->configUpdated({kDiscoverSwitch});
  EXPECT_TRUE(log.contains("[remote config] activate failed: std::runtime_error: storage full"));
  EXPECT_EQ(discover.seen, QList<bool>{true});
}

TEST_F(FirebaseSwitchesTest, ASlowActivationHoldsTheStartNoLongerThanTwoSeconds) {
  using namespace std::chrono_literals;
  backend->hasFetched = true;
  backend->fetched = {{kDiscoverSwitch, false}};
  backend->holdActivation = true;
  backend->holdFetch = true;

  bool started = false;
  std::shared_ptr<RemoteConfig> switches;
  // The closure has a name because the coroutine reaches its captures through it after suspending;
  // a temporary would be gone by then.
  auto start = [&]() -> QCoro::Task<> {
    switches = co_await FirebaseRemoteSwitches::start(backend, clock);
    started = true;
  };
  auto starting = start();
  // The two steps add up to 2000 ms and test both sides of the limit: still waiting at 1999,
  // started at 2000.
  clock->advance(1999ms);
  EXPECT_FALSE(started);
  clock->advance(1ms);
  EXPECT_TRUE(started);
  EXPECT_TRUE(switches->flag(kDiscoverSwitch));  // the earlier values are not in force yet

  // They apply once the fetch publishes them.
  ProviderContainer container({bind(remoteConfigProvider, switches)});
  Watch discover(container, kDiscoverSwitch);
  backend->activationLatch.open();
  ASSERT_TRUE(runUntil([&] { return !backend->hasFetched; }));
  EXPECT_EQ(discover.seen, QList<bool>{true});  // activated late, published by nobody yet
  // The late activation has used up the flag. Without setting it again the fetch would activate
  // nothing, answer false and leave the watcher at true.
  backend->hasFetched = true;
  backend->fetchLatch.open();
  ASSERT_TRUE(runUntil([&] { return discover.seen.size() == 2; }));
  EXPECT_EQ(discover.seen, (QList<bool>{true, false}));
}

TEST_F(FirebaseSwitchesTest, AFailureBeforeTheSwitchesExistGivesTheDefaults) {
  backend->failDefaults = true;
  LogCapture log;
  auto switches = startSwitches(backend, clock);
  // The error does not reach the caller: the start still hands back a usable config, which holds
  // the defaults and never fetches.
  EXPECT_NE(std::dynamic_pointer_cast<DefaultRemoteConfig>(switches), nullptr);
  EXPECT_TRUE(log.contains("[remote config] did not start: std::runtime_error: defaults refused"));
  EXPECT_EQ(backend->calls.count("fetch"), 0);
}

#include "remote_switches_test.moc"
