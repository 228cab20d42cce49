/*
 * Puts a device location that is made late behind the ordinary interface. The first call for
 * access, a fix or an address runs the maker, and later calls share its result. When the maker
 * gave nothing, each call has its own answer: off, a LocationDenied or no address.
 */
#include "features/location/data/device_location.h"

#include "build_config.h"
#include "core/di/core_providers.h"
#include "core/utils/late_module.h"

ModuleDeviceLocation::ModuleDeviceLocation(Make make) : make_(std::move(make)) {}

DeviceLocation* ModuleDeviceLocation::opened() {
  if (!tried_) {
    // Set before the maker runs, so that one which gives nothing is not run again.
    tried_ = true;
    if (make_) opened_ = make_();
  }
  return opened_.get();
}

QCoro::Task<LocationAccess> ModuleDeviceLocation::access() {
  // Held for the wait.
  const std::shared_ptr<DeviceLocation> device = opened() ? opened_ : nullptr;
  if (!device) co_return LocationAccess::off;
  const LocationAccess access = co_await device->access();
  co_return access;
}

QCoro::Task<GeoPoint> ModuleDeviceLocation::current() {
  const std::shared_ptr<DeviceLocation> device = opened() ? opened_ : nullptr;
  if (!device) throw LocationDenied(LocationAccess::off);
  // The local pointer shares ownership, and after the wait only locals are touched.
  const GeoPoint fix = co_await device->current();
  co_return fix;
}

QCoro::Task<std::optional<QString>> ModuleDeviceLocation::streetAddress(GeoPoint point) {
  const std::shared_ptr<DeviceLocation> device = opened() ? opened_ : nullptr;
  if (!device) co_return std::nullopt;
  std::optional<QString> address = co_await device->streetAddress(point);
  co_return address;
}

void ModuleDeviceLocation::forgetAccess() {
  // Looks at the field and does not call opened(), which would open the module only to clear it.
  if (opened_) opened_->forgetAccess();
}

const Provider<DeviceLocation> deviceLocationProvider([](Ref& ref) {
  std::shared_ptr<Clock> clock = ref.read(clockProvider);
  return std::make_shared<ModuleDeviceLocation>([clock]() -> std::unique_ptr<DeviceLocation> {
    // The cast takes the signature from the header's declaration, so the module's function must
    // match it exactly.
    const auto make = reinterpret_cast<decltype(&brivoNewDeviceLocation)>(
        lateModuleEntry(QStringLiteral("libbrivo_location.so"), "brivoNewDeviceLocation",
                        QStringLiteral("[location]")));
    if (!make) return nullptr;
    return std::unique_ptr<DeviceLocation>(make(QString::fromUtf8(build_config::kNmeaLog), clock));
  });
});
