#pragma once

#include <QGeoPositionInfoSource>
#include <QObject>
#include <functional>
#include <memory>

#include "core/utils/lifetime_guard.h"
#include "features/location/data/device_location.h"

// The device's position over Qt Positioning. Qt 6.4 has no permission API: on Linux the system's
// location service (GeoClue) asks the user through its own agent, so the application counts as
// allowed until a fix ends in an access error, and as refused from then on for the whole run.
class PlatformDeviceLocation final : public DeviceLocation {
 public:
  // Makes the position source, or null when the platform has none.
  using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;
  // Whether the system's location service is there at all.
  using ServiceCheck = std::function<bool()>;

  // The time one attempt at a fix may take.
  static constexpr int kFixTimeoutMs = 15000;

  PlatformDeviceLocation(SourceFactory makeSource, ServiceCheck serviceRuns);
  ~PlatformDeviceLocation() override;

  // `off` without the location service or a source; `denied` once a fix was refused; else
  // `granted`.
  QCoro::Task<LocationAccess> access() override;
  // One fix with every positioning method; after a time-out, once more without satellites.
  // The first fix of the run waits its turn among the system's prompts.
  QCoro::Task<GeoPoint> current() override;
  // No reverse geocoder here: always none.
  QCoro::Task<std::optional<QString>> streetAddress(GeoPoint point) override;

 private:
  QGeoPositionInfoSource* source();
  LocationAccess accessNow();
  QCoro::Task<GeoPoint> fix();
  QCoro::Task<GeoPoint> attempt(QGeoPositionInfoSource::PositioningMethods methods);

  SourceFactory makeSource_;
  ServiceCheck serviceRuns_;
  QObject owner_;
  QGeoPositionInfoSource* source_ = nullptr;
  bool sourceTried_ = false;
  std::optional<bool> serviceRunning_;
  bool denied_ = false;
  bool prompted_ = false;
  LifetimeGuard lifetime_;
};

// Whether GeoClue is on the system bus (running, or started when asked). Without a system bus no
// connection is tried.
bool geoClueOnSystemBus();

// Over the NMEA log when one is named (it is replayed as positions), else over the system's own
// source.
std::unique_ptr<DeviceLocation> newPlatformDeviceLocation(const QString& nmeaLog);
