// The device's position over Qt Positioning: a scripted source stands in for the platform's, and
// the shipped NMEA log is replayed through Qt's own NMEA source.
#include <gtest/gtest.h>

#include <QGeoPositionInfoSource>
#include <QTimer>
#include <deque>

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
                                [this] { return serviceRuns; }};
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

  PlatformDeviceLocation sourceless([](QObject*) { return nullptr; }, [] { return true; });
  EXPECT_EQ(await(sourceless.access()), LocationAccess::off);
}

TEST_F(DeviceLocationTest, AFixWithEveryMethodWithinFifteenSecondsGivesItsAccuracy) {
  script = {at(12.9719, 77.6412)};
  EXPECT_EQ(await(device.access()), LocationAccess::granted);
  const GeoPoint fix = await(device.current());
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
      {"two_time_outs",
       {failing(QGeoPositionInfoSource::UpdateTimeoutError),
        failing(QGeoPositionInfoSource::UpdateTimeoutError)},
       "timed out",
       2,
       LocationAccess::granted},
      {"closed_source_no_retry",
       {failing(QGeoPositionInfoSource::ClosedError), at(1, 2)},
       "failed",
       1,
       LocationAccess::granted},
      {"refused_is_denied_for_the_run",
       {failing(QGeoPositionInfoSource::AccessError), at(1, 2)},
       "denied",
       1,
       LocationAccess::denied},
  };
}

INSTANTIATE_TEST_SUITE_P(Outcomes, DeviceLocationRetry, ::testing::ValuesIn(retries()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NmeaLog, ReplaysItsPositionAsTheDevicesFix) {
  const auto device = newPlatformDeviceLocation(QStringLiteral(BRIVO_TEST_DATA_DIR) +
                                                QStringLiteral("/indiranagar.nmea"));
  EXPECT_EQ(await(device->access()), LocationAccess::granted);
  const GeoPoint fix = await(device->current());
  EXPECT_NEAR(fix.lat, FakePlaces::kHereLat, 1e-6);
  EXPECT_NEAR(fix.lng, FakePlaces::kHereLng, 1e-6);
}

}  // namespace
