#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "core/di/refresh_gate.h"
#include "core/utils/json_types.h"
#include "features/apps/domain/connected_apps.h"

class Navigator;
class UrlLauncher;

// The page where the user grants an app access.
class ConsentPage {
 public:
  virtual ~ConsentPage() = default;
  virtual QCoro::Task<ConsentOutcome> open(QString url) = 0;
};

// Consent in the system browser: a web link (https, or http where the build allows it) is handed
// to the browser, and the outcome is whether it started. Anything else, mail and phone links
// included, fails without a launch. A launcher that throws fails the call.
class ConsentSheet final : public ConsentPage {
 public:
  explicit ConsentSheet(std::shared_ptr<UrlLauncher> launcher) : launcher_(std::move(launcher)) {}
  QCoro::Task<ConsentOutcome> open(QString url) override;

 private:
  std::shared_ptr<UrlLauncher> launcher_;
};

extern const Provider<ConsentPage> consentPageProvider;

// The user's apps in the service's order, for the signed-in user: loaded when first read, put
// in place one by one by the live "app.updated" events, and refreshed after a consent, a
// disconnect or a resync.
class AppsNotifier final : public AsyncNotifier<QList<ConnectedApp>> {
  Q_OBJECT
 public:
  explicit AppsNotifier(Ref& ref);

  // Loads the list again, one load at a time (asks during one share one more after it). Never
  // fails: a failure keeps a list that is shown, and shows only where there is none.
  QCoro::Task<> refresh();
  // Puts the app in place of the one with its slug, or at the end; nothing before the first load.
  void upsert(const ConnectedApp& app);
  // Asks the service to connect the app: its consent address, or none (already connected, or no
  // address), after a refresh.
  QCoro::Task<std::optional<QString>> connect(QString slug);
  // Connects from the app: the service's consent in the browser, with its analytics. Fails when
  // the service refuses the request.
  QCoro::Task<ConnectResult> connectInApp(QString slug, AppEntry entry);
  // Opens a consent address (from the service, or from a card) and says how it ended, reporting
  // "app_connect_started" and "app_connect_result". Fails only when the launcher throws.
  QCoro::Task<ConnectResult> openConsent(QString url, std::optional<QString> slug, AppEntry entry,
                                         std::optional<QDateTime> startedAt = std::nullopt);
  QCoro::Task<> disconnect(QString slug);

  // The slugs of the connected apps of the list, in its order; none before the first load.
  std::optional<QStringList> linked() const;

 private:
  QCoro::Task<ConnectResult> resultOf(ConsentOutcome outcome, std::optional<QString> slug);
  void recordResult(const std::optional<QString>& slug, const std::optional<QStringList>& before,
                    AppEntry entry, ConnectResult result, const QDateTime& startedAt,
                    const std::exception_ptr& error = nullptr);
  QCoro::Task<> fetchList();

  Ref& ref_;
  RefreshGate refreshes_;
};

extern const NotifierProvider<AppsNotifier> appsProvider;

// The ids whose waitlist the user joined; it only grows while the user stays.
class AppWaitlistNotifier final : public AsyncNotifier<QSet<QString>> {
  Q_OBJECT
 public:
  explicit AppWaitlistNotifier(Ref& ref);
  // Joins the waitlist; a failure changes nothing and reaches the caller.
  QCoro::Task<> join(QString slug);

 private:
  Ref& ref_;
};

extern const NotifierProvider<AppWaitlistNotifier> appWaitlistProvider;

// Records "app_opened" with what the apps list knows now (it does not wait for it).
void reportAppOpened(ProviderContainer& container, const QString& slug, AppEntry entry);
// Records the opening and pushes the app's page ("/apps/" and the slug) on the navigator, or on
// the application's one when none is given.
void openAppPage(ProviderContainer& container, const QString& slug, AppEntry entry,
                 Navigator* navigator = nullptr);

// An app's logo file, as its address served it.
struct AppLogoFile {
  QByteArray bytes;
  bool isSvg = false;
};
// A logo that could not be had: "logo " and the status the host answered with, or why it was
// not asked for.
class AppLogoUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Fetches the logo at an address (https only, at most kAppLogoMaxBytes, 15 s), an SVG by the type
// its host declares or by its first bytes. Each address is fetched once for the run: the logo, or
// the failure, is kept in memory, and whoever asks while the fetch is on its way gets its reply.
using AppLogoSource = std::function<QCoro::Task<AppLogoFile>(QString url)>;
extern const Provider<AppLogoSource> appLogoProvider;
// Logos are small: a larger file is not one.
inline constexpr qint64 kAppLogoMaxBytes = 512 * 1024;

// Whether a logo is SVG: by its content type, else by its first 256 bytes ("<svg", or an XML
// declaration followed by "<svg" within them).
bool looksLikeSvg(const std::optional<QString>& contentType, const QByteArray& bytes);
