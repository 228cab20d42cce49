#include "location_module/platform_device_location.h"

#include <qcoro/qcorosignal.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QGeoPositionInfo>
#include <QUrl>
#include <QVariantMap>

#include "core/utils/log.h"
#include "core/utils/system_prompts.h"

namespace {

constexpr auto kGeoClue = "org.freedesktop.GeoClue2";

// The outcome of one request for a fix, which the source reports by signal.
class FixWaiter final : public QObject {
  Q_OBJECT
 public:
  explicit FixWaiter(QGeoPositionInfoSource* source) {
    connect(source, &QGeoPositionInfoSource::positionUpdated, this,
            [this](const QGeoPositionInfo& info) {
              if (done) return;
              done = true;
              position = info;
              emit settled();
            });
    connect(source, &QGeoPositionInfoSource::errorOccurred, this,
            [this](QGeoPositionInfoSource::Error failure) {
              if (done) return;
              done = true;
              error = failure;
              emit settled();
            });
    // A source that goes away ends the wait too.
    connect(source, &QObject::destroyed, this, &FixWaiter::settled);
  }

  bool done = false;
  std::optional<QGeoPositionInfo> position;
  QGeoPositionInfoSource::Error error = QGeoPositionInfoSource::NoError;

 signals:
  void settled();
};

}  // namespace

PlatformDeviceLocation::PlatformDeviceLocation(SourceFactory makeSource, ServiceCheck serviceRuns)
    : makeSource_(std::move(makeSource)), serviceRuns_(std::move(serviceRuns)) {}

PlatformDeviceLocation::~PlatformDeviceLocation() = default;

QGeoPositionInfoSource* PlatformDeviceLocation::source() {
  if (!sourceTried_) {
    sourceTried_ = true;
    source_ = makeSource_ ? makeSource_(&owner_) : nullptr;
    if (!source_) logLine(QStringLiteral("[location] no position source on this system"));
  }
  return source_;
}

LocationAccess PlatformDeviceLocation::accessNow() {
  if (!serviceRunning_) serviceRunning_ = serviceRuns_ ? serviceRuns_() : true;
  if (!*serviceRunning_ || !source()) return LocationAccess::off;
  return denied_ ? LocationAccess::denied : LocationAccess::granted;
}

QCoro::Task<LocationAccess> PlatformDeviceLocation::access() { co_return accessNow(); }

QCoro::Task<GeoPoint> PlatformDeviceLocation::current() {
  const LocationAccess now = accessNow();
  if (now != LocationAccess::granted) throw LocationDenied(now);
  if (prompted_) {
    const GeoPoint point = co_await fix();
    co_return point;
  }
  // The location service's agent may ask the user during the first fix.
  prompted_ = true;
  const auto alive = lifetime_.token();
  std::function<QCoro::Task<GeoPoint>()> prompt = [this, alive]() -> QCoro::Task<GeoPoint> {
    if (!alive) throw PositionUnavailable(PositionUnavailable::Reason::failed);
    const GeoPoint point = co_await fix();
    co_return point;
  };
  const GeoPoint point = co_await SystemPrompts::one<GeoPoint>(prompt);
  co_return point;
}

QCoro::Task<GeoPoint> PlatformDeviceLocation::fix() {
  try {
    const GeoPoint point = co_await attempt(QGeoPositionInfoSource::AllPositioningMethods);
    co_return point;
  } catch (const PositionUnavailable& failure) {
    if (failure.reason() != PositionUnavailable::Reason::timedOut) throw;
  }
  const GeoPoint point = co_await attempt(QGeoPositionInfoSource::NonSatellitePositioningMethods);
  co_return point;
}

QCoro::Task<GeoPoint> PlatformDeviceLocation::attempt(
    QGeoPositionInfoSource::PositioningMethods methods) {
  const auto alive = lifetime_.token();
  QPointer<QGeoPositionInfoSource> source(this->source());
  if (!source) throw LocationDenied(LocationAccess::off);
  auto waiter = std::make_unique<FixWaiter>(source);
  source->setPreferredPositioningMethods(methods);
  source->requestUpdate(kFixTimeoutMs);
  while (!waiter->done && source) co_await qCoro(waiter.get(), &FixWaiter::settled);
  if (!alive || !source || !waiter->done)
    throw PositionUnavailable(PositionUnavailable::Reason::failed);
  if (waiter->position) {
    const QGeoPositionInfo& info = *waiter->position;
    GeoPoint point{info.coordinate().latitude(), info.coordinate().longitude()};
    if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy))
      point.accuracyM = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
    co_return point;
  }
  switch (waiter->error) {
    case QGeoPositionInfoSource::AccessError:
      denied_ = true;
      throw LocationDenied(LocationAccess::denied);
    case QGeoPositionInfoSource::UpdateTimeoutError:
      throw PositionUnavailable(PositionUnavailable::Reason::timedOut);
    default:
      logLine(QStringLiteral("[location] the position source failed: %1")
                  .arg(static_cast<int>(waiter->error)));
      throw PositionUnavailable(PositionUnavailable::Reason::failed);
  }
}

QCoro::Task<std::optional<QString>> PlatformDeviceLocation::streetAddress(GeoPoint) {
  co_return std::nullopt;
}

bool geoClueOnSystemBus() {
  const bool busThere = !qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS") ||
                        QFileInfo::exists(QStringLiteral("/run/dbus/system_bus_socket")) ||
                        QFileInfo::exists(QStringLiteral("/var/run/dbus/system_bus_socket"));
  if (!busThere) return false;
  const QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  const QString name = QString::fromLatin1(kGeoClue);
  if (bus.interface()->isServiceRegistered(name).value()) return true;
  return bus.interface()->activatableServiceNames().value().contains(name);
}

std::unique_ptr<DeviceLocation> newPlatformDeviceLocation(const QString& nmeaLog) {
  if (!nmeaLog.isEmpty()) {
    logLine(QStringLiteral("[location] positions come from the NMEA log ") + nmeaLog);
    return std::make_unique<PlatformDeviceLocation>(
        [nmeaLog](QObject* parent) {
          QVariantMap parameters;
          parameters.insert(QStringLiteral("nmea.source"),
                            QUrl::fromLocalFile(QFileInfo(nmeaLog).absoluteFilePath()).toString());
          return QGeoPositionInfoSource::createSource(QStringLiteral("nmea"), parameters, parent);
        },
        [] { return true; });
  }
  return std::make_unique<PlatformDeviceLocation>(
      [](QObject* parent) { return QGeoPositionInfoSource::createDefaultSource(parent); },
      &geoClueOnSystemBus);
}

#include "platform_device_location.moc"
