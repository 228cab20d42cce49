#pragma once

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

#include "core/di/provider_container.h"

inline constexpr auto kDiscoverButtonEnabled = "discover_button_enabled";

// The built-in value of every remote switch, in force until Remote Config says otherwise.
const QMap<QString, bool>& remoteDefaults();

// Boolean feature switches that change without a new build.
class RemoteConfig : public QObject {
  Q_OBJECT
 public:
  virtual bool flag(const QString& key) const = 0;

 signals:
  // The keys whose values may have changed.
  void updated(const QSet<QString>& keys);
};

// The built-in defaults only (false for a key not among them); never updates.
class DefaultRemoteConfig final : public RemoteConfig {
 public:
  bool flag(const QString& key) const override { return remoteDefaults().value(key, false); }
};

// The application's switches; start-up binds FirebaseRemoteSwitches when Firebase started.
extern const Provider<RemoteConfig> remoteConfigProvider;

// One switch while something watches it: its value now, published again whenever the switches
// report its key.
class RemoteFlagNotifier : public Notifier<bool> {
 public:
  RemoteFlagNotifier(std::shared_ptr<RemoteConfig> config, QString key);

 private:
  std::shared_ptr<RemoteConfig> config_;
  QString key_;
};

extern const NotifierFamily<RemoteFlagNotifier, QString> remoteFlagProvider;

// Whether the home screen shows the Discover button.
extern const Provider<bool> discoverButtonOnProvider;
