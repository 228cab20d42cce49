#include "location_module/platform_device_location.h"

#include <qcoro/qcorosignal.h>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QGeoPositionInfo>
#include <QUrl>
#include <QVariantMap>

#include "core/utils/log.h"
#include "core/utils/one_shot.h"
#include "core/utils/pool_work.h"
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

PlatformDeviceLocation::PlatformDeviceLocation(SourceFactory makeSource, ServiceCheck serviceRuns,
                                               LocationAccess known)
    : makeSource_(std::move(makeSource)), serviceRuns_(std::move(serviceRuns)), known_(known) {}

PlatformDeviceLocation::~PlatformDeviceLocation() = default;

QGeoPositionInfoSource* PlatformDeviceLocation::source() {
  if (!sourceTried_) {
    sourceTried_ = true;
    source_ = makeSource_ ? makeSource_(&owner_) : nullptr;
    if (!source_) logLine(QStringLiteral("[location] no position source on this system"));
  }
  return source_;
}

QCoro::Task<bool> PlatformDeviceLocation::serviceRunning() {
  const auto alive = lifetime_.token();
  while (!serviceRunning_) {
    if (checking_) {
      // Another caller asks already: its answer is this one's.
      const std::shared_ptr<OneShot> asked = checking_;
      co_await asked->wait();
      if (!alive) co_return false;
      continue;
    }
    const auto asked = std::make_shared<OneShot>();
    checking_ = asked;
    bool runs = true;
    if (serviceRuns_) {
      const ServiceCheck check = serviceRuns_;
      runs = co_await check();
    }
    asked->complete();
    if (!alive) co_return false;
    checking_.reset();
    serviceRunning_ = runs;
  }
  co_return *serviceRunning_;
}

QCoro::Task<LocationAccess> PlatformDeviceLocation::access() {
  const auto alive = lifetime_.token();
  const bool runs = co_await serviceRunning();
  if (!alive || !runs || !source()) co_return LocationAccess::off;
  co_return known_;
}

QCoro::Task<GeoPoint> PlatformDeviceLocation::current() {
  const auto alive = lifetime_.token();
  const LocationAccess now = co_await access();
  if (!alive) throw PositionUnavailable(PositionUnavailable::Reason::failed);
  if (now == LocationAccess::off) throw LocationDenied(now);
  if (now == LocationAccess::granted) {
    const GeoPoint point = co_await fix();
    co_return point;
  }
  // Undecided, or refused before: the location service's agent may ask the user during this
  // fix, so it waits for any other prompt to end.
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
    known_ = LocationAccess::granted;
    co_return point;
  }
  switch (waiter->error) {
    case QGeoPositionInfoSource::AccessError:
      known_ = LocationAccess::denied;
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

namespace {

// One question to the bus itself, answered through the event loop; none when it failed.
QCoro::Task<std::optional<QVariant>> askBus(QDBusConnection bus, QString method,
                                            QVariantList arguments) {
  QDBusMessage message = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), method);
  message.setArguments(arguments);
  QDBusPendingCallWatcher watcher(bus.asyncCall(message, kBusQuestionTimeoutMs));
  // A call already answered still reports through the event loop.
  co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
  const QDBusMessage reply = watcher.reply();
  if (watcher.isError() || reply.arguments().isEmpty()) {
    logLine(QStringLiteral("[location] the bus did not answer ") + method);
    co_return std::nullopt;
  }
  co_return reply.arguments().constFirst();
}

}  // namespace

QCoro::Task<bool> geoClueOnBus(QDBusConnection bus) {
  if (!bus.isConnected()) co_return false;
  // Named first: GCC 12 cannot take a braced list into a call inside a co_await expression.
  const QString name = QString::fromLatin1(kGeoClue);
  const QString hasOwner = QStringLiteral("NameHasOwner");
  const QString startable = QStringLiteral("ListActivatableNames");
  const QVariantList ofName{name};
  const std::optional<QVariant> owned = co_await askBus(bus, hasOwner, ofName);
  if (owned && owned->toBool()) co_return true;
  const std::optional<QVariant> names = co_await askBus(bus, startable, QVariantList());
  co_return names && names->toStringList().contains(name);
}

QCoro::Task<bool> geoClueOnSystemBus() {
  const bool busThere = !qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS") ||
                        QFileInfo::exists(QStringLiteral("/run/dbus/system_bus_socket")) ||
                        QFileInfo::exists(QStringLiteral("/var/run/dbus/system_bus_socket"));
  if (!busThere) co_return false;
  // Connecting says hello to the bus and waits for its answer, as long as D-Bus lets it when the
  // bus is stuck: on Qt's work pool, so that the UI thread goes on meanwhile.
  const std::shared_ptr<QThreadPool> pool(std::shared_ptr<void>(), QThreadPool::globalInstance());
  auto connecting = onPool<bool>(pool, [] { return QDBusConnection::systemBus().isConnected(); });
  const bool connected = co_await std::move(connecting);
  if (!connected) co_return false;
  const bool there = co_await geoClueOnBus(QDBusConnection::systemBus());
  co_return there;
}

std::unique_ptr<DeviceLocation> newPlatformDeviceLocation(const QString& nmeaLog) {
  if (!nmeaLog.isEmpty()) {
    logLine(QStringLiteral("[location] positions come from the NMEA log ") + nmeaLog);
    // A replayed log has no agent in front of it: nothing to decide.
    return std::make_unique<PlatformDeviceLocation>(
        [nmeaLog](QObject* parent) {
          QVariantMap parameters;
          parameters.insert(QStringLiteral("nmea.source"),
                            QUrl::fromLocalFile(QFileInfo(nmeaLog).absoluteFilePath()).toString());
          return QGeoPositionInfoSource::createSource(QStringLiteral("nmea"), parameters, parent);
        },
        []() -> QCoro::Task<bool> { co_return true; }, LocationAccess::granted);
  }
  return std::make_unique<PlatformDeviceLocation>(
      [](QObject* parent) { return QGeoPositionInfoSource::createDefaultSource(parent); },
      &geoClueOnSystemBus);
}

#include "platform_device_location.moc"
