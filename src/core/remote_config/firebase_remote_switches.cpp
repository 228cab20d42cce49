/*
 * Starts the remote switches and keeps them current. start() configures the backend, gives values
 * stored by an earlier run a limited time to activate, then arranges a fetch and listens for
 * updates; an exception during set-up or activation yields the built-in defaults instead. Later
 * changes are announced through the updated signal. Background work holds the switches through a
 * QPointer, so they may be destroyed while it runs.
 */
#include "core/remote_config/firebase_remote_switches.h"

#include <qcoro/qcorosignal.h>

#include <QPointer>

#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/utils/log.h"

namespace {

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

  // The coroutine holds self by shared pointer, which keeps the object alive when start() stops
  // waiting first.
  static QCoro::Task<> run(std::shared_ptr<BoundedActivation> self,
                           std::shared_ptr<RemoteConfigBackend> backend) {
    self->error = (co_await settle(backend->activate())).error;
    // Set before the signal, because the waiter checks it again on waking.
    self->finished = true;
    emit self->settled();
  }

 signals:
  void settled();
};

QCoro::Task<> fetchAndPublish(std::weak_ptr<RemoteConfigBackend> weakBackend,
                              QPointer<FirebaseRemoteSwitches> self) {
  auto backend = weakBackend.lock();
  if (!backend) co_return;
  try {
    const bool activated = co_await backend->fetchAndActivate();
    // The backend tells only that something changed, not what, so all default keys are announced.
    // The switches may have gone during the wait, hence the check of self.
    if (activated && self) emit self->updated(allDefaultKeys());
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[remote config] fetch failed: ") + errorText(e));
  }
}

QCoro::Task<> activateAndPublish(std::shared_ptr<RemoteConfigBackend> backend,
                                 QPointer<FirebaseRemoteSwitches> self, QSet<QString> keys) {
  try {
    co_await backend->activate();
    // Announced even when activate() returns false, and with just the keys the update named.
    if (self) emit self->updated(keys);
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[remote config] activate failed: ") + errorText(e));
  }
}

}  // namespace

QCoro::Task<std::shared_ptr<RemoteConfig>> FirebaseRemoteSwitches::start(
    std::shared_ptr<RemoteConfigBackend> backend, std::shared_ptr<Clock> clock,
    FetchStart fetchStart) {
  if (!clock) clock = std::make_shared<SystemClock>();
  std::shared_ptr<FirebaseRemoteSwitches> switches;
  try {
    if (!backend) throw std::runtime_error("no Remote Config instance");
    co_await backend->setConfigSettings(kFetchTimeout, kMinimumFetchInterval);
    co_await backend->setDefaults(remoteDefaults());

    // What an earlier run fetched, if it comes in time; otherwise a later fetch or update
    // publishes it.
    auto activation = std::make_shared<BoundedActivation>();
    detach(BoundedActivation::run(activation, backend), "remote config activation");
    // The activation may finish before detach() returns; its signal has then already passed and
    // waiting for it would only run into the limit.
    if (!activation->finished) {
      bool late = false;
      auto limit = clock->singleShot(kActivationBound, [&] {
        // Set before the signal, or the loop below would wake, find neither flag set and wait
        // again.
        late = true;
        emit activation->settled();
      });
      while (!activation->finished && !late)
        co_await qCoro(activation.get(), &BoundedActivation::settled);
    }
    // An activation still running at the limit has no error yet, so start-up goes on without its
    // result.
    if (activation->finished && activation->error) std::rethrow_exception(activation->error);

    switches = std::make_shared<FirebaseRemoteSwitches>(backend);
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[remote config] did not start: ") + errorText(e));
    std::shared_ptr<RemoteConfig> defaults = std::make_shared<DefaultRemoteConfig>();
    co_return defaults;
  }
  if (fetchStart) {
    // The weak pointer keeps a stored callback from holding the switches alive; once they are gone
    // it does nothing.
    fetchStart([weak = std::weak_ptr(switches)] {
      if (auto live = weak.lock()) live->fetchInBackground();
    });
  } else {
    switches->fetchInBackground();
  }
  switches->listenForUpdates();
  std::shared_ptr<RemoteConfig> answer = switches;
  co_return answer;
}

void FirebaseRemoteSwitches::fetchInBackground() {
  detach(fetchAndPublish(backend_, this), "remote config fetch");
}

void FirebaseRemoteSwitches::listenForUpdates() {
  // Connected before subscribing, so a signal sent during the subscription is not missed. With
  // this as context, the connection ends with the switches.
  connect(backend_.get(), &RemoteConfigBackend::configUpdated, this,
          [this](const QSet<QString>& keys) {
            detach(activateAndPublish(backend_, this, keys), "remote config update");
          });
  connect(backend_.get(), &RemoteConfigBackend::updatesFailed, this, [](const QString& error) {
    logLine(QStringLiteral("[remote config] listener: ") + error);
  });
  if (const auto unavailable = backend_->subscribeToUpdates())
    logLine(QStringLiteral("[remote config] no real-time updates: ") + *unavailable);
}

#include "firebase_remote_switches.moc"
