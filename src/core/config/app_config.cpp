/*
 * Settles which service the build talks to from values compiled into it. Two build settings give
 * the flavour, envFor turns that into an environment name unless the build asks for local, and
 * resolveBaseUrl turns the name into an address. The error functions answer a message for a
 * refused combination and nothing otherwise. Flavour and environment settings are trimmed and
 * lower-cased before they are compared.
 */
#include "core/config/app_config.h"

#include <QUrl>
#include <stdexcept>

#include "build_config.h"

namespace {
QString normalised(const QString& s) { return s.trimmed().toLower(); }
}  // namespace

QString flavorName(Flavor flavor) {
  return flavor == Flavor::prod ? QStringLiteral("prod") : QStringLiteral("stage");
}

QString toString(Flavor flavor) { return QStringLiteral("Flavor.") + flavorName(flavor); }

// The first value wins unless it is blank, then the second, then prod. A padded or capitalised
// "Prod" still counts as prod, but any other name, such as "production", gives stage.
Flavor resolveFlavor(const QString& first, const QString& second) {
  QString name = normalised(first);
  if (name.isEmpty()) name = normalised(second);
  if (name.isEmpty()) name = QStringLiteral("prod");
  return name == QLatin1String("prod") ? Flavor::prod : Flavor::stage;
}

Flavor resolveFlavor() {
  return resolveFlavor(QString::fromUtf8(build_config::kFlavor),
                       QString::fromUtf8(build_config::kFlavorSetting));
}

AppPlatform currentPlatform() {
#if defined(_WIN32)
  return AppPlatform::windows;
#elif defined(__APPLE__)
  return AppPlatform::macos;
#else
  return AppPlatform::linux;
#endif
}

QString toString(AppPlatform platform) {
  // Indexed by the enum's value, so the order must stay that of AppPlatform: windows is 4 and
  // picks the fifth name.
  static const char* names[] = {"web", "android", "ios", "macos", "windows", "linux"};
  return QStringLiteral("AppPlatform.") + QLatin1String(names[static_cast<int>(platform)]);
}

AppConfig::BuildValues AppConfig::build() {
  return {QString::fromUtf8(build_config::kBrivoEnv), build_config::kRelease,
          QString::fromUtf8(build_config::kApiBaseUrl)};
}

QString AppConfig::prodBaseUrl() { return QString::fromUtf8(build_config::kProdBaseUrl); }
QString AppConfig::stageBaseUrl() { return QString::fromUtf8(build_config::kStageBaseUrl); }
QString AppConfig::localBaseUrl() { return QString::fromUtf8(build_config::kLocalBaseUrl); }

QString AppConfig::envFor(Flavor flavor, const BuildValues& values) {
  // Local is the only setting that overrides the flavour. With stage set on a prod build this
  // still answers prod; flavorMismatchError reports the conflict.
  if (normalised(values.brivoEnv) == QLatin1String("local")) return QStringLiteral("local");
  return flavorName(flavor);
}

std::optional<QString> AppConfig::releaseConfigError(const QString& env,
                                                     const BuildValues& values) {
  // Development builds may talk to a service on this machine; release builds never do.
  if (!values.release || normalised(env) != QLatin1String("local")) return std::nullopt;
  return QStringLiteral(
      "This build of Brivo was made with BRIVO_ENV=local, which points at a backend on the "
      "build machine that a phone can't reach. Rebuild without it to use the stage API, or "
      "with -DAPI_BASE_URL=https://<the Brivo API>.");
}

std::optional<QString> AppConfig::flavorMismatchError(Flavor flavor, const BuildValues& values) {
  const QString env = normalised(values.brivoEnv);
  // An empty, local or unknown setting cannot contradict the flavour. For a prod build set to
  // stage, %1 becomes prod and both %2 become stage.
  if ((env != QLatin1String("stage") && env != QLatin1String("prod")) || env == flavorName(flavor))
    return std::nullopt;
  return QStringLiteral(
             "This build of Brivo is the %1 flavor but was made with BRIVO_ENV=%2. "
             "Rebuild with --flavor %2, or without BRIVO_ENV.")
      .arg(flavorName(flavor), env);
}

std::optional<QString> AppConfig::configError(Flavor flavor, const BuildValues& values) {
  // At most one of the two can apply: a mismatch needs the setting to be stage or prod, while
  // envFor gives the refused local only when the setting is local.
  if (auto mismatch = flavorMismatchError(flavor, values)) return mismatch;
  return releaseConfigError(envFor(flavor, values), values);
}

std::optional<QString> AppConfig::configError() { return configError(resolveFlavor(), build()); }

QString AppConfig::resolveBaseUrl(const QString& env, const BuildValues& values) {
  // Checked before an address is picked, so a release build throws for local rather than returning
  // it. A name that is not recognised ends up at stage.
  if (auto refusal = releaseConfigError(env, values))
    throw std::logic_error(refusal->toStdString());
  const QString name = normalised(env);
  if (name == QLatin1String("local")) return localBaseUrl();
  if (name == QLatin1String("prod")) return prodBaseUrl();
  return stageBaseUrl();
}

QString AppConfig::labelFor(const QString& baseUrl) {
  if (baseUrl == prodBaseUrl()) return QStringLiteral("prod");
  if (baseUrl == stageBaseUrl()) return QStringLiteral("stage");
  const QUrl url(baseUrl, QUrl::StrictMode);
  const QString host = url.isValid() ? url.host() : QString();
  static const QStringList localHosts{"localhost", "127.0.0.1", "10.0.2.2", "0.0.0.0"};
  if (localHosts.contains(host)) return QStringLiteral("local");
  return host.isEmpty() ? baseUrl : host;
}

QString AppConfig::baseUrl() { return resolveBaseUrl(envFor(resolveFlavor())); }

QString AppConfig::envLabel() { return labelFor(baseUrl()); }

FirebaseOptions DefaultFirebaseOptions::forFlavor(Flavor flavor) {
  using build_config::kFirebaseProdApiKey;
  using build_config::kFirebaseProdAppId;
  using build_config::kFirebaseProdAuthDomain;
  using build_config::kFirebaseProdProjectId;
  using build_config::kFirebaseProdSenderId;
  using build_config::kFirebaseProdStorageBucket;
  using build_config::kFirebaseStageApiKey;
  using build_config::kFirebaseStageAppId;
  using build_config::kFirebaseStageAuthDomain;
  using build_config::kFirebaseStageProjectId;
  using build_config::kFirebaseStageSenderId;
  using build_config::kFirebaseStageStorageBucket;
  // The fields are filled by position and are all strings, so a swapped pair would still compile.
  // Keep the order of FirebaseOptions: key, app, sender, project, domain, bucket.
  if (flavor == Flavor::prod)
    return {kFirebaseProdApiKey,    kFirebaseProdAppId,      kFirebaseProdSenderId,
            kFirebaseProdProjectId, kFirebaseProdAuthDomain, kFirebaseProdStorageBucket};
  return {kFirebaseStageApiKey,    kFirebaseStageAppId,      kFirebaseStageSenderId,
          kFirebaseStageProjectId, kFirebaseStageAuthDomain, kFirebaseStageStorageBucket};
}
