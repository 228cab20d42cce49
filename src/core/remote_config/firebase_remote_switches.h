#pragma once

#include <qcoro/qcorotask.h>

#include <QMap>
#include <QObject>
#include <QSet>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/remote_config/remote_config.h"
#include "core/utils/clock.h"

// A Remote Config instance: the operations the switches use, as Firebase's SDKs offer them.
class RemoteConfigBackend : public QObject {
  Q_OBJECT
 public:
  virtual QCoro::Task<> setConfigSettings(Clock::Duration fetchTimeout,
                                          Clock::Duration minimumFetchInterval) = 0;
  virtual QCoro::Task<> setDefaults(QMap<QString, bool> defaults) = 0;
  // Makes the last fetched values the active ones; answers whether that changed anything.
  virtual QCoro::Task<bool> activate() = 0;
  virtual QCoro::Task<bool> fetchAndActivate() = 0;
  // The active value, else the default.
  virtual bool getBool(const QString& key) const = 0;
  // Starts real-time updates (configUpdated). When this instance cannot have them it says why,
  // without throwing: every start asks, and a first exception costs a start-up the unwinder's
  // set-up.
  virtual std::optional<QString> subscribeToUpdates() = 0;

 signals:
  void configUpdated(const QSet<QString>& keys);
  void updatesFailed(const QString& error);
};

// The switches over Remote Config: the active fetched values, else the built-in defaults.
class FirebaseRemoteSwitches final : public RemoteConfig {
  Q_OBJECT
 public:
  static constexpr auto kFetchTimeout = std::chrono::seconds(10);
  static constexpr auto kMinimumFetchInterval = std::chrono::seconds(3600);
  // Start-up waits no longer than this for the values an earlier run fetched.
  static constexpr auto kActivationBound = std::chrono::seconds(2);

  // Decides when the background fetch begins: it is handed the step that begins it.
  using FetchStart = std::function<void(std::function<void()> begin)>;

  // Called once at start-up when Firebase started. Never fails: anything that goes wrong before
  // the switches exist is logged and gives DefaultRemoteConfig. The background fetch begins at
  // once unless `fetchStart` holds it (start-up holds it until the first frame is on screen:
  // the first fetch loads the TLS library, which the first frame does not need).
  static QCoro::Task<std::shared_ptr<RemoteConfig>> start(
      std::shared_ptr<RemoteConfigBackend> backend, std::shared_ptr<Clock> clock,
      FetchStart fetchStart = {});

  explicit FirebaseRemoteSwitches(std::shared_ptr<RemoteConfigBackend> backend)
      : backend_(std::move(backend)) {}

  bool flag(const QString& key) const override { return backend_->getBool(key); }

 private:
  void fetchInBackground();
  void listenForUpdates();
  std::shared_ptr<RemoteConfigBackend> backend_;
};
