// What the application resolves when it opens this module (see
// features/location/data/device_location.h).

#include "location_module/platform_device_location.h"

extern "C" Q_DECL_EXPORT DeviceLocation* brivoNewDeviceLocation(
    const QString& nmeaLog, const std::shared_ptr<Clock>& clock) {
  return newPlatformDeviceLocation(nmeaLog, clock).release();
}
