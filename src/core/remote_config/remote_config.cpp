#include "core/remote_config/remote_config.h"

const QMap<QString, bool>& remoteDefaults() {
  static const QMap<QString, bool> defaults{{QString::fromLatin1(kDiscoverButtonEnabled), true}};
  return defaults;
}

RemoteFlagNotifier::RemoteFlagNotifier(std::shared_ptr<RemoteConfig> config, QString key)
    : Notifier<bool>(config->flag(key)), config_(std::move(config)), key_(std::move(key)) {
  connect(config_.get(), &RemoteConfig::updated, this, [this](const QSet<QString>& keys) {
    if (keys.contains(key_)) setState(config_->flag(key_));
  });
}
