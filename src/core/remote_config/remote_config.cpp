/*
 * Ties each switch to a notifier that reads its starting value from the RemoteConfig and sets it
 * again when updated() names its key. The providers build on one another: config, then one
 * notifier per key, then the button's bool.
 */
#include "core/remote_config/remote_config.h"

const QMap<QString, bool>& remoteDefaults() {
  static const QMap<QString, bool> defaults{{QString::fromLatin1(kDiscoverButtonEnabled), true}};
  return defaults;
}

// The base is initialised before the members, so flag(key) is read before either argument is moved
// from.
RemoteFlagNotifier::RemoteFlagNotifier(std::shared_ptr<RemoteConfig> config, QString key)
    : Notifier<bool>(config->flag(key)), config_(std::move(config)), key_(std::move(key)) {
  connect(config_.get(), &RemoteConfig::updated, this, [this](const QSet<QString>& keys) {
    if (keys.contains(key_)) setState(config_->flag(key_));
  });
}

const Provider<RemoteConfig> remoteConfigProvider([](Ref&) -> std::shared_ptr<RemoteConfig> {
  return std::make_shared<DefaultRemoteConfig>();
});

const NotifierFamily<RemoteFlagNotifier, QString> remoteFlagProvider([](Ref& ref,
                                                                        const QString& key) {
  return std::make_shared<RemoteFlagNotifier>(ref.watch(remoteConfigProvider), key);
});

const Provider<bool> discoverButtonOnProvider(
    [](Ref& ref) {
      return ref.watchState(remoteFlagProvider(QString::fromLatin1(kDiscoverButtonEnabled)));
    },
    Lifetime::whileWatched);
