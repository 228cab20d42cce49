#include "location_module/platform_device_location.h"

#include <qcoro/qcorosignal.h>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QGeoPositionInfo>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QVariantMap>
#include <optional>
#include <utility>
#include <vector>

#include "core/utils/log.h"
#include "core/utils/one_shot.h"
#include "core/utils/pool_work.h"
#include "core/utils/system_prompts.h"

namespace {

constexpr auto kGeoClue = "org.freedesktop.GeoClue2";

// How long closing waits for the source's thread to end. A thread stuck in a call to an
// unanswering bus is left to end by itself rather than hold the program up.
constexpr unsigned long kThreadEndWaitMs = 2000;

}  // namespace

// What the source's thread hands back for one request for a fix.
struct PositionSourceAnswer {
  std::optional<GeoPoint> point;
  QGeoPositionInfoSource::Error error = QGeoPositionInfoSource::NoError;
  // After an access error: whether the service still said what it offers. A service that did
  // not (it no longer answers, or has nothing to locate with) failed; one that did refused.
  bool serviceAnswers = true;
  // There is no source to ask.
  bool sourceless = false;
};

// Drives the source on its own thread: the source's calls may wait on the bus as long as D-Bus
// lets them. It hands back values only, by queued signals.
class PositionSourceWorker final : public QObject {
  Q_OBJECT
 public:
  explicit PositionSourceWorker(PlatformDeviceLocation::SourceFactory make)
      : make_(std::move(make)) {}

  void open(quint64 request) {
    const bool made = source() != nullptr;
    emit opened(request, made);
  }

  void fix(quint64 request, QGeoPositionInfoSource::PositioningMethods methods, int timeoutMs) {
    QGeoPositionInfoSource* source = this->source();
    if (!source) {
      PositionSourceAnswer none;
      none.sourceless = true;
      emit fixed(request, none);
      return;
    }
    waiting_.push_back(request);
    // A request under way answers the ones that come meanwhile: the source keeps one at a time.
    if (waiting_.size() > 1) return;
    source->setPreferredPositioningMethods(methods);
    // Setting the methods asks the service what it offers, and a failure to answer is reported
    // at once: then there is nothing to request.
    if (!waiting_.empty()) source->requestUpdate(timeoutMs);
  }

  // The UI thread stopped waiting for the request: a later one asks the source afresh.
  void drop(quint64 request) { std::erase(waiting_, request); }

 signals:
  void opened(quint64 request, bool made);
  void fixed(quint64 request, const PositionSourceAnswer& answer);

 private:
  QGeoPositionInfoSource* source() {
    if (!tried_) {
      tried_ = true;
      source_ = make_ ? make_(this) : nullptr;
      if (source_) {
        connect(source_, &QGeoPositionInfoSource::positionUpdated, this,
                &PositionSourceWorker::positioned);
        connect(source_, &QGeoPositionInfoSource::errorOccurred, this,
                &PositionSourceWorker::failed);
      }
    }
    return source_;
  }

  void settle(const PositionSourceAnswer& answer) {
    const std::vector<quint64> requests = std::exchange(waiting_, {});
    for (const quint64 request : requests) emit fixed(request, answer);
  }

  void positioned(const QGeoPositionInfo& info) {
    if (waiting_.empty()) return;
    GeoPoint point{info.coordinate().latitude(), info.coordinate().longitude()};
    if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy))
      point.accuracyM = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
    PositionSourceAnswer answer;
    answer.point = point;
    settle(answer);
  }

  void failed(QGeoPositionInfoSource::Error error) {
    // The question below reports its own failure too.
    if (askingService_ || waiting_.empty()) return;
    PositionSourceAnswer answer;
    answer.error = error;
    if (error == QGeoPositionInfoSource::AccessError) {
      askingService_ = true;
      answer.serviceAnswers =
          source_->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
      askingService_ = false;
    }
    settle(answer);
  }

  PlatformDeviceLocation::SourceFactory make_;
  QGeoPositionInfoSource* source_ = nullptr;
  bool tried_ = false;
  bool askingService_ = false;
  std::vector<quint64> waiting_;
};

// The source's thread seen from the UI thread: requests go over, answers come back through the
// event loop.
class PositionSourceThread final : public QObject {
  Q_OBJECT
 public:
  explicit PositionSourceThread(PlatformDeviceLocation::SourceFactory make)
      : thread_(new QThread), worker_(new PositionSourceWorker(std::move(make))) {
    thread_->setObjectName(QStringLiteral("position source"));
    worker_->moveToThread(thread_);
    // The worker, and the source with it, ends on its own thread once the thread's loop is over.
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &PositionSourceWorker::opened, this, &PositionSourceThread::answerOpen);
    connect(worker_, &PositionSourceWorker::fixed, this, &PositionSourceThread::answerFix);
    thread_->start();
  }

  ~PositionSourceThread() override {
    // Nothing more is heard from the worker, whatever it still hands back.
    disconnect(worker_, nullptr, this, nullptr);
    // Requests still waiting end now, without an answer.
    closed_ = true;
    emit heard();
    thread_->quit();
    if (thread_->wait(kThreadEndWaitMs)) {
      delete thread_;
    } else {
      logLine(QStringLiteral("[location] the position source is still waiting on the bus"));
      // Deleted once it ends, if the program still runs then.
      connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
      if (thread_->isFinished()) thread_->deleteLater();
    }
  }

  // Whether the thread made a source.
  QCoro::Task<bool> open() {
    const quint64 request = ++requests_;
    QPointer<PositionSourceThread> self(this);
    std::optional<bool> made;
    auto heard = connect(this, &PositionSourceThread::openAnswered, this,
                         [&made, request](quint64 answered, bool result) {
                           if (answered == request) made = result;
                         });
    PositionSourceWorker* worker = worker_;
    QMetaObject::invokeMethod(worker, [worker, request] { worker->open(request); });
    while (self && !closed_ && !made) co_await qCoro(this, &PositionSourceThread::heard);
    if (self) disconnect(heard);
    co_return made.value_or(false);
  }

  // One request for a fix, waited for at most `timeoutMs` on the clock; none when that passed
  // first or the thread closed.
  QCoro::Task<std::optional<PositionSourceAnswer>> fix(
      QGeoPositionInfoSource::PositioningMethods methods, int timeoutMs,
      std::shared_ptr<Clock> clock) {
    const quint64 request = ++requests_;
    QPointer<PositionSourceThread> self(this);
    std::optional<PositionSourceAnswer> answer;
    bool over = false;
    auto heard = connect(this, &PositionSourceThread::fixAnswered, this,
                         [&answer, &over, request](quint64 answered, PositionSourceAnswer result) {
                           if (answered != request || over) return;
                           answer = std::move(result);
                           over = true;
                         });
    // The source keeps its own time limit, but not while a call of its waits on the bus.
    const QPointer<PositionSourceThread> timing(this);
    TimerHandle limit = clock->singleShot(std::chrono::milliseconds(timeoutMs), [&over, timing] {
      over = true;
      if (timing) emit timing->heard();
    });
    PositionSourceWorker* worker = worker_;
    QMetaObject::invokeMethod(worker, [worker, request, methods, timeoutMs] {
      worker->fix(request, methods, timeoutMs);
    });
    while (self && !closed_ && !over) co_await qCoro(this, &PositionSourceThread::heard);
    if (!self) co_return std::nullopt;
    disconnect(heard);
    if (!answer && !closed_)
      QMetaObject::invokeMethod(worker, [worker, request] { worker->drop(request); });
    co_return answer;
  }

 signals:
  void openAnswered(quint64 request, bool made);
  void fixAnswered(quint64 request, const PositionSourceAnswer& answer);
  // Something was heard: a waiting request looks whether it was its answer.
  void heard();

 private:
  void answerOpen(quint64 request, bool made) {
    emit openAnswered(request, made);
    emit heard();
  }
  void answerFix(quint64 request, const PositionSourceAnswer& answer) {
    emit fixAnswered(request, answer);
    emit heard();
  }

  QThread* thread_;
  PositionSourceWorker* worker_;
  quint64 requests_ = 0;
  bool closed_ = false;
};

PlatformDeviceLocation::PlatformDeviceLocation(SourceFactory makeSource, ServiceCheck serviceRuns,
                                               std::shared_ptr<Clock> clock, LocationAccess known)
    : serviceRuns_(std::move(serviceRuns)),
      clock_(std::move(clock)),
      thread_(std::make_unique<PositionSourceThread>(std::move(makeSource))),
      before_(known),
      known_(known) {}

PlatformDeviceLocation::~PlatformDeviceLocation() = default;

void PlatformDeviceLocation::forgetAccess() {
  known_ = before_;
  ++forgotten_;
}

QCoro::Task<bool> PlatformDeviceLocation::answerOnce(KeptAnswer& kept,
                                                     std::function<QCoro::Task<bool>()> ask) {
  const auto alive = lifetime_.token();
  while (!kept.answer) {
    if (kept.asking) {
      // Another caller asks already: its answer is this one's.
      const std::shared_ptr<OneShot> asked = kept.asking;
      co_await asked->wait();
      if (!alive) co_return false;
      continue;
    }
    const auto asked = std::make_shared<OneShot>();
    kept.asking = asked;
    const bool answer = co_await ask();
    asked->complete();
    if (!alive) co_return false;
    kept.asking.reset();
    kept.answer = answer;
  }
  co_return *kept.answer;
}

QCoro::Task<bool> PlatformDeviceLocation::serviceRunning() {
  auto ask = [check = serviceRuns_]() -> QCoro::Task<bool> {
    if (!check) co_return true;
    const bool runs = co_await check();
    co_return runs;
  };
  const bool runs = co_await answerOnce(serviceRunning_, ask);
  co_return runs;
}

QCoro::Task<bool> PlatformDeviceLocation::sourceMade() {
  auto ask = [this]() -> QCoro::Task<bool> {
    const bool made = co_await thread_->open();
    if (!made) logLine(QStringLiteral("[location] no position source on this system"));
    co_return made;
  };
  const bool made = co_await answerOnce(sourceMade_, ask);
  co_return made;
}

QCoro::Task<LocationAccess> PlatformDeviceLocation::access() {
  const auto alive = lifetime_.token();
  const bool runs = co_await serviceRunning();
  if (!alive || !runs) co_return LocationAccess::off;
  const bool made = co_await sourceMade();
  if (!alive || !made) co_return LocationAccess::off;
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
  const int forgotten = forgotten_;
  const std::optional<PositionSourceAnswer> answer =
      co_await thread_->fix(methods, kFixTimeoutMs, clock_);
  if (!alive) throw PositionUnavailable(PositionUnavailable::Reason::failed);
  // What this fix tells of access counts only for the user it was taken for.
  const bool tells = forgotten == forgotten_;
  if (!answer) throw PositionUnavailable(PositionUnavailable::Reason::timedOut);
  if (answer->sourceless) throw LocationDenied(LocationAccess::off);
  if (answer->point) {
    if (tells) known_ = LocationAccess::granted;
    co_return *answer->point;
  }
  switch (answer->error) {
    case QGeoPositionInfoSource::AccessError:
      if (!answer->serviceAnswers) {
        logLine(QStringLiteral("[location] the location service failed"));
        throw PositionUnavailable(PositionUnavailable::Reason::failed);
      }
      if (tells) known_ = LocationAccess::denied;
      throw LocationDenied(LocationAccess::denied);
    case QGeoPositionInfoSource::UpdateTimeoutError:
      throw PositionUnavailable(PositionUnavailable::Reason::timedOut);
    default:
      logLine(QStringLiteral("[location] the position source failed: %1")
                  .arg(static_cast<int>(answer->error)));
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

std::unique_ptr<DeviceLocation> newPlatformDeviceLocation(const QString& nmeaLog,
                                                          std::shared_ptr<Clock> clock) {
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
        []() -> QCoro::Task<bool> { co_return true; }, std::move(clock), LocationAccess::granted);
  }
  return std::make_unique<PlatformDeviceLocation>(
      [](QObject* parent) { return QGeoPositionInfoSource::createDefaultSource(parent); },
      &geoClueOnSystemBus, std::move(clock));
}

#include "platform_device_location.moc"
