#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "core/utils/clock.h"
#include "features/location/domain/geo_point.h"
#include "features/location/domain/location_access.h"

// The device's own position. Implemented over Qt Positioning in the location module
// (libbrivo_location.so), which the program opens the first time a position is needed.
class DeviceLocation {
 public:
  virtual ~DeviceLocation() = default;
  // What the application may know, without ever asking the user.
  virtual QCoro::Task<LocationAccess> access() = 0;
  // One fresh fix, asking the user when the platform needs to. Raises LocationDenied, or
  // PositionUnavailable when the platform gives no fix.
  virtual QCoro::Task<GeoPoint> current() = 0;
  // The street address at a point, or none; never raises.
  virtual QCoro::Task<std::optional<QString>> streetAddress(GeoPoint point) = 0;
  // Forgets what past fixes told of access, for a new user: the next fix may ask again.
  virtual void forgetAccess() {}
};

// The location module's device location, opened on first use. Without the module (a test
// program, a broken install) location services count as off.
class ModuleDeviceLocation final : public DeviceLocation {
 public:
  using Make = std::function<std::unique_ptr<DeviceLocation>()>;
  explicit ModuleDeviceLocation(Make make);

  QCoro::Task<LocationAccess> access() override;
  QCoro::Task<GeoPoint> current() override;
  QCoro::Task<std::optional<QString>> streetAddress(GeoPoint point) override;
  // Nothing to forget before the module is opened.
  void forgetAccess() override;

 private:
  DeviceLocation* opened();

  Make make_;
  bool tried_ = false;
  std::shared_ptr<DeviceLocation> opened_;
};

// The entry the location module gives: a device location over the system's location service,
// or over the NMEA log it names (a development build's setting) when that is not empty; the
// clock times its fixes.
extern "C" DeviceLocation* brivoNewDeviceLocation(const QString& nmeaLog,
                                                  const std::shared_ptr<Clock>& clock);

// The device location; tests bind a scripted one.
extern const Provider<DeviceLocation> deviceLocationProvider;
