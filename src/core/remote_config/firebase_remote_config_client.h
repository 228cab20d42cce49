#pragma once

#include <QMap>
#include <QNetworkAccessManager>
#include <QString>
#include <memory>

#include "core/config/app_config.h"
#include "core/remote_config/firebase_remote_switches.h"
#include "core/utils/clock.h"
#include "core/utils/json_types.h"
#include "core/utils/preference_store.h"

// Remote Config over Firebase's public REST fetch. Fetched values wait until they are
// activated; both the waiting and the active values, the time of the last fetch and this
// installation's id are kept in preferences, so a run starts from what the previous one had.
// Real-time updates need Firebase's SDK and are not offered here.
class FirebaseRemoteConfigClient final : public RemoteConfigBackend {
  Q_OBJECT
 public:
  static constexpr auto kActiveKey = "brivo.remoteConfig.active";
  static constexpr auto kFetchedKey = "brivo.remoteConfig.fetched";
  static constexpr auto kFetchedAtKey = "brivo.remoteConfig.fetchedAt";
  static constexpr auto kInstanceIdKey = "brivo.remoteConfig.instanceId";

  // endpoint: the service root, by default the build setting (tests point it at a fake).
  FirebaseRemoteConfigClient(FirebaseOptions options, std::shared_ptr<PreferenceStore> preferences,
                             std::shared_ptr<QNetworkAccessManager> http,
                             std::shared_ptr<Clock> clock, QString endpoint = defaultEndpoint());
  static QString defaultEndpoint();

  QCoro::Task<> setConfigSettings(Clock::Duration fetchTimeout,
                                  Clock::Duration minimumFetchInterval) override;
  QCoro::Task<> setDefaults(QMap<QString, bool> defaults) override;
  QCoro::Task<bool> activate() override;
  QCoro::Task<bool> fetchAndActivate() override;
  bool getBool(const QString& key) const override;
  std::optional<QString> subscribeToUpdates() override;

  // Fetches unless the last fetch is more recent than the minimum interval. Throws when the
  // fetch fails; the values in force stay as they were.
  QCoro::Task<> fetch();

  // The installation id sent as appInstanceId, made once per installation.
  QString instanceId();

 private:
  Json stored(const char* key) const;
  void store(const char* key, const Json& entries);

  FirebaseOptions options_;
  std::shared_ptr<PreferenceStore> preferences_;
  std::shared_ptr<QNetworkAccessManager> http_;
  std::shared_ptr<Clock> clock_;
  QString endpoint_;
  Clock::Duration fetchTimeout_ = std::chrono::seconds(60);
  Clock::Duration minimumFetchInterval_ = std::chrono::hours(12);
  QMap<QString, bool> defaults_;
  Json active_;
};
