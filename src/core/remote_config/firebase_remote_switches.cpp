#include "core/remote_config/firebase_remote_switches.h"

#include <qcoro/qcorosignal.h>

#include <QPointer>

#include "core/analytics/uncaught_errors.h"
#include "core/network/api_exception.h"
#include "core/utils/log.h"

namespace {

QString describe(const std::exception_ptr& error) {
  // A transport failure's message is written for the user; its cause says what happened.
  try {
    std::rethrow_exception(error);
  } catch (const NetworkException& e) {
    return e.cause();
  } catch (...) {
  }
  return UncaughtError{error, QString()}.text();
}

QSet<QString> allDefaultKeys() {
  const auto keys = remoteDefaults().keys();
  return QSet<QString>(keys.begin(), keys.end());
}

// An activation raced against a time limit. It lives on its own, so an activation that outlasts
// the limit still completes after the waiter has gone on.
class BoundedActivation : public QObject {
  Q_OBJECT
 public:
  bool finished = false;
  std::exception_ptr error;

  static QCoro::Task<> run(std::shared_ptr<BoundedActivation> self,
                           std::shared_ptr<RemoteConfigBackend> backend) {
    try {
      co_await backend->activate();
    } catch (...) {
      self->error = std::current_exception();
    }
    self->finished = true;
    emit self->settled();
  }

 signals:
  void settled();
};

}  // namespace

QCoro::Task<std::shared_ptr<RemoteConfig>> FirebaseRemoteSwitches::start(
    std::shared_ptr<RemoteConfigBackend> backend, std::shared_ptr<Clock> clock) {
  if (!clock) clock = std::make_shared<SystemClock>();
  std::shared_ptr<FirebaseRemoteSwitches> switches;
  try {
    if (!backend) throw std::runtime_error("no Remote Config instance");
    co_await backend->setConfigSettings(kFetchTimeout, kMinimumFetchInterval);
    co_await backend->setDefaults(remoteDefaults());

    // What an earlier run fetched, if it comes in time; otherwise a later fetch or update
    // publishes it.
    auto activation = std::make_shared<BoundedActivation>();
    BoundedActivation::run(activation, backend);
    if (!activation->finished) {
      bool late = false;
      auto limit = clock->singleShot(kActivationBound, [&] {
        late = true;
        emit activation->settled();
      });
      while (!activation->finished && !late)
        co_await qCoro(activation.get(), &BoundedActivation::settled);
    }
    if (activation->finished && activation->error) std::rethrow_exception(activation->error);

    switches = std::make_shared<FirebaseRemoteSwitches>(backend);
  } catch (...) {
    logLine(QStringLiteral("[remote config] did not start: ") + describe(std::current_exception()));
    std::shared_ptr<RemoteConfig> defaults = std::make_shared<DefaultRemoteConfig>();
    co_return defaults;
  }
  switches->fetchInBackground();
  switches->listenForUpdates();
  std::shared_ptr<RemoteConfig> answer = switches;
  co_return answer;
}

void FirebaseRemoteSwitches::fetchInBackground() {
  [](std::weak_ptr<RemoteConfigBackend> weakBackend,
     QPointer<FirebaseRemoteSwitches> self) -> QCoro::Task<> {
    auto backend = weakBackend.lock();
    if (!backend) co_return;
    try {
      const bool activated = co_await backend->fetchAndActivate();
      if (activated && self) emit self->updated(allDefaultKeys());
    } catch (...) {
      logLine(QStringLiteral("[remote config] fetch failed: ") +
              describe(std::current_exception()));
    }
  }(backend_, this);
}

void FirebaseRemoteSwitches::listenForUpdates() {
  connect(backend_.get(), &RemoteConfigBackend::configUpdated, this,
          [this](const QSet<QString>& keys) {
            [](std::shared_ptr<RemoteConfigBackend> backend, QPointer<FirebaseRemoteSwitches> self,
               QSet<QString> keys) -> QCoro::Task<> {
              try {
                co_await backend->activate();
                if (self) emit self->updated(keys);
              } catch (...) {
                logLine(QStringLiteral("[remote config] activate failed: ") +
                        describe(std::current_exception()));
              }
            }(backend_, this, keys);
          });
  connect(backend_.get(), &RemoteConfigBackend::updatesFailed, this, [](const QString& error) {
    logLine(QStringLiteral("[remote config] listener: ") + error);
  });
  try {
    backend_->subscribeToUpdates();
  } catch (...) {
    logLine(QStringLiteral("[remote config] no real-time updates: ") +
            describe(std::current_exception()));
  }
}

#include "firebase_remote_switches.moc"
