// The device's position over Qt Positioning: a scripted source stands in for the platform's, and
// the shipped NMEA log is replayed through Qt's own NMEA source.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QGeoPositionInfoSource>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <deque>

#include "core/utils/one_shot.h"
#include "core/utils/system_prompts.h"
#include "fake_place_routes.h"
#include "location_module/platform_device_location.h"
#include "run_until.h"

namespace {

using Error = QGeoPositionInfoSource::Error;
using Methods = QGeoPositionInfoSource::PositioningMethods;

// Answers each request in turn with the next scripted outcome, a moment later as a real source
// does: a position, or an error.
class ScriptedSource final : public QGeoPositionInfoSource {
 public:
  struct Outcome {
    std::optional<QGeoCoordinate> at;
    Error error = NoError;
  };

  explicit ScriptedSource(QObject* parent) : QGeoPositionInfoSource(parent) {}

  std::deque<Outcome> script;
  std::vector<std::pair<int, Methods>> requests;

  void requestUpdate(int timeout) override {
    requests.emplace_back(timeout, preferredPositioningMethods());
    if (script.empty()) return;
    const Outcome next = script.front();
    script.pop_front();
    QTimer::singleShot(0, this, [this, next] {
      if (next.at) {
        QGeoPositionInfo info(*next.at, QDateTime::currentDateTimeUtc());
        info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, 25);
        emit positionUpdated(info);
      } else {
        emit errorOccurred(next.error);
      }
    });
  }
  QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
  PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
  int minimumUpdateInterval() const override { return 1000; }
  Error error() const override { return NoError; }
  void startUpdates() override {}
  void stopUpdates() override {}
};

ScriptedSource::Outcome at(double lat, double lng) { return {QGeoCoordinate(lat, lng)}; }
ScriptedSource::Outcome failing(Error error) { return {std::nullopt, error}; }

class DeviceLocationTest : public ::testing::Test {
 protected:
  ScriptedSource* source = nullptr;
  bool serviceRuns = true;
  bool makesSource = true;
  PlatformDeviceLocation device{[this](QObject* parent) -> QGeoPositionInfoSource* {
                                  if (!makesSource) return nullptr;
                                  source = new ScriptedSource(parent);
                                  source->script = script;
                                  return source;
                                },
                                [this]() -> QCoro::Task<bool> {
                                  ++serviceChecks;
                                  if (checkGate) co_await checkGate->wait();
                                  co_return serviceRuns;
                                }};
  int serviceChecks = 0;
  // Holds the check of the service back while set.
  OneShot* checkGate = nullptr;
  std::deque<ScriptedSource::Outcome> script;

  // What a fix raised, as the access it names or the reason it gives, or "fix".
  std::string outcomeOfFix() {
    try {
      await(device.current());
      return "fix";
    } catch (const LocationDenied& denied) {
      return denied.access() == LocationAccess::off ? "off" : "denied";
    } catch (const PositionUnavailable& failure) {
      return failure.reason() == PositionUnavailable::Reason::timedOut ? "timed out" : "failed";
    }
  }
};

TEST_F(DeviceLocationTest, IsOffWithoutTheLocationServiceOrASource) {
  serviceRuns = false;
  EXPECT_EQ(await(device.access()), LocationAccess::off);
  EXPECT_EQ(outcomeOfFix(), "off");

  PlatformDeviceLocation sourceless([](QObject*) { return nullptr; },
                                    []() -> QCoro::Task<bool> { co_return true; });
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
  script = {at(12.9719, 77.6412)};
  // Nothing tells before a fix whether the location service's agent lets it through.
  EXPECT_EQ(await(device.access()), LocationAccess::undecided);
  const GeoPoint fix = await(device.current());
  EXPECT_EQ(await(device.access()), LocationAccess::granted);
  EXPECT_EQ(fix, (GeoPoint{12.9719, 77.6412}));
  EXPECT_EQ(fix.accuracyM, 25.0);
  ASSERT_EQ(source->requests.size(), 1u);
  EXPECT_EQ(source->requests[0].first, 15000);
  EXPECT_EQ(source->requests[0].second, QGeoPositionInfoSource::AllPositioningMethods);
  EXPECT_EQ(await(device.streetAddress(fix)), std::nullopt);
}

struct RetryCase {
  const char* name;
  std::deque<ScriptedSource::Outcome> script;
  std::string outcome;
  size_t requests;
  LocationAccess accessAfter;
};

class DeviceLocationRetry : public DeviceLocationTest,
                            public ::testing::WithParamInterface<RetryCase> {};

TEST_P(DeviceLocationRetry, TriesAgainWithoutSatellitesOnlyAfterATimeOut) {
  script = GetParam().script;
  EXPECT_EQ(outcomeOfFix(), GetParam().outcome);
  ASSERT_EQ(source->requests.size(), GetParam().requests);
  if (GetParam().requests == 2) {
    EXPECT_EQ(source->requests[1].second,
              Methods(QGeoPositionInfoSource::NonSatellitePositioningMethods));
  }
  EXPECT_EQ(await(device.access()), GetParam().accessAfter);
}

std::vector<RetryCase> retries() {
  return {
      {"time_out_then_a_fix",
       {failing(QGeoPositionInfoSource::UpdateTimeoutError), at(1, 2)},
       "fix",
       2,
       LocationAccess::granted},
      {"two_time_outs_tell_nothing",
       {failing(QGeoPositionInfoSource::UpdateTimeoutError),
        failing(QGeoPositionInfoSource::UpdateTimeoutError)},
       "timed out",
       2,
       LocationAccess::undecided},
      {"closed_source_no_retry",
       {failing(QGeoPositionInfoSource::ClosedError), at(1, 2)},
       "failed",
       1,
       LocationAccess::undecided},
      {"refused_is_denied",
       {failing(QGeoPositionInfoSource::AccessError), at(1, 2)},
       "denied",
       1,
       LocationAccess::denied},
  };
}

INSTANTIATE_TEST_SUITE_P(Outcomes, DeviceLocationRetry, ::testing::ValuesIn(retries()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceLocationTest, AFixAskedForAfterARefusalAsksTheServiceAgain) {
  script = {failing(QGeoPositionInfoSource::AccessError),
            failing(QGeoPositionInfoSource::AccessError), at(1, 2)};
  EXPECT_EQ(outcomeOfFix(), "denied");
  // The agent still refuses (it remembers the user's answer)...
  EXPECT_EQ(outcomeOfFix(), "denied");
  EXPECT_EQ(await(device.access()), LocationAccess::denied);
  // ...until the user lifts it in the system's settings.
  EXPECT_EQ(outcomeOfFix(), "fix");
  EXPECT_EQ(await(device.access()), LocationAccess::granted);
  EXPECT_EQ(source->requests.size(), 3u);
}

TEST_F(DeviceLocationTest, UntilAFixCameEachWaitsForTheOtherPromptsToEnd) {
  script = {at(1, 2), at(3, 4)};
  OneShot firstEnds;
  std::function<QCoro::Task<int>()> first = [&]() -> QCoro::Task<int> {
    co_await firstEnds.wait();
    co_return 7;
  };
  auto other = SystemPrompts::one<int>(first);
  auto fixing = device.current();
  runUntil([] { return false; }, 50);
  // Nothing was asked of the source while the other prompt is up.
  EXPECT_TRUE(source == nullptr || source->requests.empty());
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

TEST(NmeaLog, ReplaysItsPositionAsTheDevicesFix) {
  const auto device = newPlatformDeviceLocation(QStringLiteral(BRIVO_TEST_DATA_DIR) +
                                                QStringLiteral("/indiranagar.nmea"));
  EXPECT_EQ(await(device->access()), LocationAccess::granted);
  const GeoPoint fix = await(device->current());
  EXPECT_NEAR(fix.lat, FakePlaces::kHereLat, 1e-6);
  EXPECT_NEAR(fix.lng, FakePlaces::kHereLng, 1e-6);
}

}  // namespace
