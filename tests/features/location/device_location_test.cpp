// The device's position over Qt Positioning: a scripted source stands in for the platform's, and
// the shipped NMEA log is replayed through Qt's own NMEA source.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGeoPositionInfoSource>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <deque>
#include <limits>
#include <mutex>

#include "core/utils/one_shot.h"
#include "core/utils/system_prompts.h"
#include "fake_clock.h"
#include "fake_place_routes.h"
#include "location_module/platform_device_location.h"
#include "run_until.h"
#include "scripted_position_source.h"

namespace {

using Error = QGeoPositionInfoSource::Error;
using Methods = QGeoPositionInfoSource::PositioningMethods;
using Outcome = PositionScript::Outcome;

Outcome at(double lat, double lng) { return PositionScript::at(lat, lng); }
Outcome failing(Error error) { return PositionScript::failing(error); }

// What a fix raised, as the access it names or the reason it gives, or "fix".
QCoro::Task<std::string> fixOutcome(DeviceLocation& device) {
  try {
    (void)co_await device.current();
    co_return std::string("fix");
  } catch (const LocationDenied& denied) {
    co_return std::string(denied.access() == LocationAccess::off ? "off" : "denied");
  } catch (const PositionUnavailable& failure) {
    co_return std::string(failure.reason() == PositionUnavailable::Reason::timedOut ? "timed out"
                                                                                    : "failed");
  }
}

class DeviceLocationTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<PositionScript> script = std::make_shared<PositionScript>();
  bool serviceRuns = true;
  PlatformDeviceLocation device{scriptedSources(script),
                                [this]() -> QCoro::Task<bool> {
                                  ++serviceChecks;
                                  if (checkGate) co_await checkGate->wait();
                                  co_return serviceRuns;
                                },
                                clock};
  int serviceChecks = 0;
  // Holds the check of the service back while set.
  OneShot* checkGate = nullptr;

  void scriptOutcomes(const std::deque<Outcome>& outcomes) {
    for (const Outcome& outcome : outcomes) script->add(outcome);
  }

  std::string outcomeOfFix() { return await(fixOutcome(device)); }
};

TEST_F(DeviceLocationTest, IsOffWithoutTheLocationServiceOrASource) {
  serviceRuns = false;
  EXPECT_EQ(await(device.access()), LocationAccess::off);
  EXPECT_EQ(outcomeOfFix(), "off");

  PlatformDeviceLocation sourceless([](QObject*) { return nullptr; },
                                    []() -> QCoro::Task<bool> { co_return true; }, clock);
  EXPECT_EQ(await(sourceless.access()), LocationAccess::off);
}

TEST_F(DeviceLocationTest, TheServiceIsAskedForOnceWhoeverAsksMeanwhile) {
  OneShot gate;
  checkGate = &gate;
  auto first = device.access();
  auto second = device.access();
  EXPECT_EQ(serviceChecks, 1);
  gate.complete();
  EXPECT_EQ(await(std::move(first)), LocationAccess::undecided);
  EXPECT_EQ(await(std::move(second)), LocationAccess::undecided);
  EXPECT_EQ(await(device.access()), LocationAccess::undecided);
  EXPECT_EQ(serviceChecks, 1);
}

TEST_F(DeviceLocationTest, AFixWithEveryMethodWithinFifteenSecondsGivesItsAccuracy) {
  script->add(at(12.9719, 77.6412));
  // Nothing tells before a fix whether the location service's agent lets it through.
  EXPECT_EQ(await(device.access()), LocationAccess::undecided);
  const GeoPoint fix = await(device.current());
  EXPECT_EQ(await(device.access()), LocationAccess::granted);
  EXPECT_EQ(fix, (GeoPoint{12.9719, 77.6412}));
  EXPECT_EQ(fix.accuracyM, 25.0);
  const auto requests = script->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].timeoutMs, 15000);
  EXPECT_EQ(requests[0].methods, QGeoPositionInfoSource::AllPositioningMethods);
  EXPECT_EQ(await(device.streetAddress(fix)), std::nullopt);
}

struct RetryCase {
  const char* name;
  std::deque<Outcome> script;
  std::string outcome;
  size_t requests = 1;
  LocationAccess accessAfter = LocationAccess::undecided;
  // What the source offers when asked after an access error.
  Methods offers = QGeoPositionInfoSource::AllPositioningMethods;
};

class DeviceLocationRetry : public DeviceLocationTest,
                            public ::testing::WithParamInterface<RetryCase> {};

TEST_P(DeviceLocationRetry, TriesAgainWithoutSatellitesOnlyAfterATimeOut) {
  scriptOutcomes(GetParam().script);
  script->offer(GetParam().offers);
  EXPECT_EQ(outcomeOfFix(), GetParam().outcome);
  const auto requests = script->requests();
  ASSERT_EQ(requests.size(), GetParam().requests);
  if (GetParam().requests == 2) {
    EXPECT_EQ(requests[1].methods, Methods(QGeoPositionInfoSource::NonSatellitePositioningMethods));
  }
  EXPECT_EQ(await(device.access()), GetParam().accessAfter);
}

std::vector<RetryCase> retries() {
  return {
      {.name = "time_out_then_a_fix",
       .script = {failing(QGeoPositionInfoSource::UpdateTimeoutError), at(1, 2)},
       .outcome = "fix",
       .requests = 2,
       .accessAfter = LocationAccess::granted},
      {.name = "two_time_outs_tell_nothing",
       .script = {failing(QGeoPositionInfoSource::UpdateTimeoutError),
                  failing(QGeoPositionInfoSource::UpdateTimeoutError)},
       .outcome = "timed out",
       .requests = 2},
      {.name = "closed_source_no_retry",
       .script = {failing(QGeoPositionInfoSource::ClosedError), at(1, 2)},
       .outcome = "failed"},
      {.name = "refused_is_denied",
       .script = {failing(QGeoPositionInfoSource::AccessError), at(1, 2)},
       .outcome = "denied",
       .accessAfter = LocationAccess::denied},
      // Qt's GeoClue source reports a service that stopped answering as an access error; asked
      // then, it offers nothing.
      {.name = "access_error_of_a_silent_service_is_a_failure",
       .script = {failing(QGeoPositionInfoSource::AccessError), at(1, 2)},
       .outcome = "failed",
       .offers = QGeoPositionInfoSource::NoPositioningMethods},
  };
}

INSTANTIATE_TEST_SUITE_P(Outcomes, DeviceLocationRetry, ::testing::ValuesIn(retries()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceLocationTest, AFixAskedForAfterARefusalAsksTheServiceAgain) {
  scriptOutcomes({failing(QGeoPositionInfoSource::AccessError),
                  failing(QGeoPositionInfoSource::AccessError), at(1, 2)});
  EXPECT_EQ(outcomeOfFix(), "denied");
  // The agent still refuses (it remembers the user's answer)...
  EXPECT_EQ(outcomeOfFix(), "denied");
  EXPECT_EQ(await(device.access()), LocationAccess::denied);
  // ...until the user lifts it in the system's settings.
  EXPECT_EQ(outcomeOfFix(), "fix");
  EXPECT_EQ(await(device.access()), LocationAccess::granted);
  EXPECT_EQ(script->requests().size(), 3u);
}

TEST_F(DeviceLocationTest, ForgettingAccessUndoesARefusalAndIgnoresOneUnderWay) {
  scriptOutcomes(
      {failing(QGeoPositionInfoSource::AccessError), failing(QGeoPositionInfoSource::AccessError)});
  EXPECT_EQ(outcomeOfFix(), "denied");
  EXPECT_EQ(await(device.access()), LocationAccess::denied);
  device.forgetAccess();
  EXPECT_EQ(await(device.access()), LocationAccess::undecided);

  // A refusal that comes in after access was forgotten was the one before's.
  auto fixing = device.current();
  device.forgetAccess();
  EXPECT_THROW(await(std::move(fixing)), LocationDenied);
  EXPECT_EQ(await(device.access()), LocationAccess::undecided);
}

TEST_F(DeviceLocationTest, ASourceThatNeverAnswersTimesOutOnTheClockTwice) {
  // Nothing scripted: the source takes each request and never answers, as Qt's GeoClue source
  // does while one of its calls waits on an unanswering bus.
  auto fixing = device.current();
  ASSERT_TRUE(runUntil([&] { return script->requests().size() == 1; }));
  clock->advance(std::chrono::milliseconds(14999));
  runUntil([] { return false; }, 50);
  EXPECT_EQ(script->requests().size(), 1u);
  clock->advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(runUntil([&] { return script->requests().size() == 2; }));
  EXPECT_EQ(script->requests()[1].methods,
            Methods(QGeoPositionInfoSource::NonSatellitePositioningMethods));
  clock->advance(std::chrono::milliseconds(15000));
  try {
    await(std::move(fixing));
    ADD_FAILURE() << "a fix came";
  } catch (const PositionUnavailable& failure) {
    EXPECT_EQ(failure.reason(), PositionUnavailable::Reason::timedOut);
  }
  EXPECT_EQ(await(device.access()), LocationAccess::undecided);
}

TEST_F(DeviceLocationTest, UntilAFixCameEachWaitsForTheOtherPromptsToEnd) {
  scriptOutcomes({at(1, 2), at(3, 4)});
  OneShot firstEnds;
  std::function<QCoro::Task<int>()> first = [&]() -> QCoro::Task<int> {
    co_await firstEnds.wait();
    co_return 7;
  };
  auto other = SystemPrompts::one<int>(first);
  auto fixing = device.current();
  runUntil([] { return false; }, 50);
  // Nothing was asked of the source while the other prompt is up.
  EXPECT_TRUE(script->requests().empty());
  firstEnds.complete();
  EXPECT_EQ(await(std::move(other)), 7);
  EXPECT_EQ(await(std::move(fixing)), (GeoPoint{1, 2}));
  // Granted now: a fix goes at once, whatever prompt is up.
  OneShot secondEnds;
  std::function<QCoro::Task<int>()> second = [&]() -> QCoro::Task<int> {
    co_await secondEnds.wait();
    co_return 8;
  };
  auto again = SystemPrompts::one<int>(second);
  EXPECT_EQ(await(device.current()), (GeoPoint{3, 4}));
  secondEnds.complete();
  EXPECT_EQ(await(std::move(again)), 8);
}

// A private bus stands in for the system's: who owns a name, and who can be started.
class GeoClueOnPrivateBus : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    bus_.start(daemon, {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus_.waitForStarted(5000));
    ASSERT_TRUE(runUntil([&] { return bus_.canReadLine(); }, 5000));
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
  }
  void TearDown() override {
    for (const char* name : {"brivo-test-app", "brivo-test-geoclue"})
      QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
    if (bus_.state() != QProcess::NotRunning) {
      bus_.kill();
      bus_.waitForFinished();
    }
  }

  QProcess bus_;
  QString address_;
};

TEST_F(GeoClueOnPrivateBus, AsksWithoutWaitingAndFindsTheServiceOnceItIsThere) {
  const QDBusConnection app = QDBusConnection::connectToBus(address_, "brivo-test-app");
  ASSERT_TRUE(app.isConnected());
  // The answer comes through the event loop, never inside the call.
  bool answered = false;
  std::optional<bool> there;
  const auto ask = [&]() -> QCoro::Task<> {
    there = co_await geoClueOnBus(app);
    answered = true;
  };
  QCoro::Task<> asking = ask();
  EXPECT_FALSE(answered);
  ASSERT_TRUE(runUntil([&] { return answered; }));
  EXPECT_EQ(there, false);

  QDBusConnection geoClue = QDBusConnection::connectToBus(address_, "brivo-test-geoclue");
  ASSERT_TRUE(geoClue.registerService(QStringLiteral("org.freedesktop.GeoClue2")));
  EXPECT_TRUE(await(geoClueOnBus(app)));
  // Without a bus to ask, nothing is there.
  EXPECT_FALSE(await(geoClueOnBus(QDBusConnection(QStringLiteral("brivo-test-none")))));
}

// GeoClue as Qt's source sees it, on the bus the test gives the process as its system bus: it
// answers the source's calls as the test says, or never. Messages may reach it on Qt's D-Bus
// thread, so what it heard is kept under a lock.
class GeoClueStandIn final : public QDBusVirtualObject {
 public:
  enum class Mode {
    answers,  // a fix at (12.5, 77.5), 20 m
    refuses,  // the agent refuses the client's start
    fails,    // every call fails
    silent,   // no call is ever answered
  };

  explicit GeoClueStandIn(Mode mode) : mode_(mode) {}

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    const QString property = message.arguments().value(1).toString();
    {
      const std::lock_guard lock(mutex_);
      heard_ << (message.member() + QLatin1Char(' ') + property).trimmed();
    }
    switch (mode_) {
      case Mode::silent:
        return true;
      case Mode::fails:
        bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                          QStringLiteral("broken")));
        return true;
      case Mode::answers:
      case Mode::refuses:
        break;
    }
    if (message.member() == QLatin1String("Get")) {
      static const QMap<QString, QVariant> values{
          {QStringLiteral("AvailableAccuracyLevel"), 8u},  // exact
          {QStringLiteral("Latitude"), 12.5},
          {QStringLiteral("Longitude"), 77.5},
          {QStringLiteral("Accuracy"), 20.0},
          {QStringLiteral("Altitude"), -std::numeric_limits<double>::max()},
          {QStringLiteral("Speed"), -1.0},
          {QStringLiteral("Heading"), -1.0},
      };
      if (values.contains(property)) {
        bus.send(message.createReply(QVariant::fromValue(QDBusVariant(values.value(property)))));
      } else {
        bus.send(message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), property));
      }
    } else if (message.member() == QLatin1String("GetClient")) {
      bus.send(
          message.createReply(QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(kClient)))));
    } else if (message.member() == QLatin1String("Start") && mode_ == Mode::refuses) {
      bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                        QStringLiteral("refused by the agent")));
    } else if (message.member() == QLatin1String("Start")) {
      bus.send(message.createReply());
      QDBusMessage located = QDBusMessage::createSignal(
          QString::fromLatin1(kClient), QStringLiteral("org.freedesktop.GeoClue2.Client"),
          QStringLiteral("LocationUpdated"));
      located << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))
              << QVariant::fromValue(
                     QDBusObjectPath(QString::fromLatin1(kClient) + QStringLiteral("/Location/0")));
      bus.send(located);
    } else {
      // Setting the client's properties, stopping it.
      bus.send(message.createReply());
    }
    return true;
  }

  QStringList heard() const {
    const std::lock_guard lock(mutex_);
    return heard_;
  }

 private:
  static constexpr const char* kClient = "/org/freedesktop/GeoClue2/Client/1";
  const Mode mode_;
  mutable std::mutex mutex_;
  QStringList heard_;
};

// A private bus is this process's system bus for the suite (Qt connects to the system bus once
// per process, so the suite keeps one bus), and each test puts its own GeoClue on it.
struct GeoClueCase {
  const char* name;
  GeoClueStandIn::Mode mode;
  std::string outcome;
  LocationAccess accessAfter;
};

class GeoClueSourceOnPrivateBus : public ::testing::TestWithParam<GeoClueCase> {
 protected:
  static void SetUpTestSuite() {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) return;
    bus_ = new QProcess;
    bus_->start(daemon, {"--session", "--nofork", "--print-address=1"});
    if (!bus_->waitForStarted(5000) || !runUntil([] { return bus_->canReadLine(); }, 5000)) return;
    address_ = QString::fromUtf8(bus_->readLine()).trimmed();
    systemBusBefore_ = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toUtf8());
  }
  static void TearDownTestSuite() {
    if (!bus_) return;
    if (!address_.isEmpty()) qputenv("DBUS_SYSTEM_BUS_ADDRESS", systemBusBefore_);
    bus_->kill();
    bus_->waitForFinished();
    delete bus_;
    bus_ = nullptr;
  }

  void SetUp() override {
    if (address_.isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    geoClue_ = QDBusConnection::connectToBus(address_, QString::fromLatin1(kStandIn));
    ASSERT_TRUE(geoClue_.isConnected());
    // Qt's system bus is this one only when nothing in the process connected to another before.
    const QDBusReply<bool> ours =
        geoClue_.interface()->isServiceRegistered(QDBusConnection::systemBus().baseService());
    if (!ours.isValid() || !ours.value())
      GTEST_SKIP() << "the process was on another system bus before this suite";
  }
  void TearDown() override {
    device.reset();
    dropGeoClue();
  }

  // GeoClue on the bus, answering as told.
  void startGeoClue(GeoClueStandIn::Mode mode) {
    standIn_ = std::make_unique<GeoClueStandIn>(mode);
    ASSERT_TRUE(geoClue_.registerVirtualObject(QStringLiteral("/org/freedesktop/GeoClue2"),
                                               standIn_.get(), QDBusConnection::SubPath));
    ASSERT_TRUE(geoClue_.registerService(QStringLiteral("org.freedesktop.GeoClue2")));
    device = newPlatformDeviceLocation(QString(), clock);
  }
  // GeoClue leaves the bus: calls it left unanswered end with an error.
  void dropGeoClue() {
    geoClue_ = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(QString::fromLatin1(kStandIn));
  }
  QStringList heard() const { return standIn_ ? standIn_->heard() : QStringList(); }

  static constexpr const char* kStandIn = "brivo-test-geoclue-stand-in";
  static inline QProcess* bus_ = nullptr;
  static inline QString address_;
  static inline QByteArray systemBusBefore_;

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::unique_ptr<DeviceLocation> device;

 private:
  QDBusConnection geoClue_{QString()};
  std::unique_ptr<GeoClueStandIn> standIn_;
};

TEST_F(GeoClueSourceOnPrivateBus, TheWindowKeepsTurningWhileGeoClueDoesNotAnswer) {
  startGeoClue(GeoClueStandIn::Mode::silent);
  bool finished = false;
  std::string outcome;
  const auto fixing = [&]() -> QCoro::Task<> {
    outcome = co_await fixOutcome(*device);
    finished = true;
  };
  QCoro::Task<> running = fixing();
  // Setting the source's methods asks GeoClue what it offers, and waits for the answer. The
  // stand-in hears the question on the UI thread: a source that waits there never lets it.
  ASSERT_TRUE(runUntil([&] { return heard().contains("Get AvailableAccuracyLevel"); }));
  // Meanwhile the UI thread goes on turning: each turn posts the next.
  int turns = 0;
  std::function<void()> turn = [&] {
    if (++turns < 200) QMetaObject::invokeMethod(qApp, turn, Qt::QueuedConnection);
  };
  turn();
  ASSERT_TRUE(runUntil([&] { return turns == 200; }));
  EXPECT_FALSE(finished);
  EXPECT_EQ(heard(), QStringList{"Get AvailableAccuracyLevel"});

  // GeoClue goes: the call fails, which the source reports as a refusal. GeoClue no longer says
  // what it offers, so the fix failed, and access is still to be decided.
  dropGeoClue();
  ASSERT_TRUE(runUntil([&] { return finished; }, 10000));
  EXPECT_EQ(outcome, "failed");
  EXPECT_EQ(await(device->access()), LocationAccess::undecided);
}

TEST_P(GeoClueSourceOnPrivateBus, TellsARefusalFromAFailure) {
  const GeoClueCase& c = GetParam();
  startGeoClue(c.mode);
  EXPECT_EQ(await(device->access()), LocationAccess::undecided);
  EXPECT_EQ(await(fixOutcome(*device)), c.outcome);
  EXPECT_EQ(await(device->access()), c.accessAfter);
}

std::vector<GeoClueCase> geoClueCases() {
  using Mode = GeoClueStandIn::Mode;
  return {
      {"fix", Mode::answers, "fix", LocationAccess::granted},
      {"refused", Mode::refuses, "denied", LocationAccess::denied},
      {"broken", Mode::fails, "failed", LocationAccess::undecided},
  };
}

INSTANTIATE_TEST_SUITE_P(Answers, GeoClueSourceOnPrivateBus, ::testing::ValuesIn(geoClueCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NmeaLog, ReplaysItsPositionAsTheDevicesFix) {
  const auto device = newPlatformDeviceLocation(
      QStringLiteral(BRIVO_TEST_DATA_DIR) + QStringLiteral("/indiranagar.nmea"),
      std::make_shared<FakeClock>());
  EXPECT_EQ(await(device->access()), LocationAccess::granted);
  const GeoPoint fix = await(device->current());
  EXPECT_NEAR(fix.lat, FakePlaces::kHereLat, 1e-6);
  EXPECT_NEAR(fix.lng, FakePlaces::kHereLng, 1e-6);
}

}  // namespace
