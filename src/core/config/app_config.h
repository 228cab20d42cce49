#pragma once

#include <QString>
#include <optional>

enum class Flavor { prod, stage };

QString flavorName(Flavor flavor);
// "Flavor." followed by the name.
QString toString(Flavor flavor);

// The flavour of this build, from the two build-time flavour values.
Flavor resolveFlavor();
// The same rule over given values (first the build tool's, then the second setting).
Flavor resolveFlavor(const QString& first, const QString& second);

// The platform the build runs on, fixed at build time.
enum class AppPlatform { web, android, ios, macos, windows, linux };
AppPlatform currentPlatform();
QString toString(AppPlatform platform);

// The service the build talks to. Every value is settled when the program is built; the static
// functions read this build's values, the BuildValues overloads let tests try other builds.
class AppConfig {
 public:
  struct BuildValues {
    QString brivoEnv;
    bool release = false;
    QString apiBaseUrl;  // named in the local-environment refusal only
  };
  static BuildValues build();

  static QString envFor(Flavor flavor, const BuildValues& values = build());
  static std::optional<QString> releaseConfigError(const QString& env,
                                                   const BuildValues& values = build());
  static std::optional<QString> flavorMismatchError(Flavor flavor,
                                                    const BuildValues& values = build());
  static std::optional<QString> configError();
  static std::optional<QString> configError(Flavor flavor, const BuildValues& values);
  // Throws std::logic_error carrying the refusal for a refused environment.
  static QString resolveBaseUrl(const QString& env, const BuildValues& values = build());
  static QString labelFor(const QString& baseUrl);
  static QString envLabel();
  // The running build's service base address.
  static QString baseUrl();

  static QString prodBaseUrl();
  static QString stageBaseUrl();
  static QString localBaseUrl();
};

struct FirebaseOptions {
  QString apiKey;
  QString appId;
  QString messagingSenderId;
  QString projectId;
  QString authDomain;
  QString storageBucket;
};

struct DefaultFirebaseOptions {
  static FirebaseOptions forFlavor(Flavor flavor);
  static FirebaseOptions currentPlatform() { return forFlavor(resolveFlavor()); }
};
