#include "app/startup/bootstrap.h"

#include <QVBoxLayout>

#include "app/router/router_providers.h"
#include "app/startup/brivo_app.h"
#include "app/startup/feature_wiring.h"
#include "app/startup/misconfigured_app.h"
#include "app/startup/router_bindings.h"
#include "core/analytics/analytics.h"
#include "core/auth/auth_token_provider.h"
#include "core/config/app_config.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/navigation/open_url.h"
#include "core/network/network_providers.h"
#include "core/platform/app_badge.h"
#include "core/platform/app_lifecycle.h"
#include "core/platform/clipboard.h"
#include "core/platform/connectivity.h"
#include "core/platform/share_sheet.h"
#include "core/remote_config/firebase_remote_config_client.h"
#include "core/remote_config/firebase_remote_switches.h"
#include "core/remote_config/remote_config.h"
#include "core/utils/log.h"
#include "features/auth/data/app_auth_service.h"
#include "features/auth/data/firebase_auth_gateway.h"
#include "features/auth/data/loopback_browser.h"
#include "features/browser/presentation/widgets/payment_frame_views.h"
#include "features/calls/parts/recording_player.h"
#include "features/calls/questions/call_questions.h"
#include "features/conversations/presentation/providers/conversations_providers.h"
#include "features/dictation/presentation/providers/dictation_provider.h"
#include "features/dictation/presentation/widgets/ai_consent_sheet.h"
#include "features/invite/data/pending_invite.h"
#include "features/location/presentation/widgets/delivery_picker_sheet.h"
#include "features/mail/presentation/providers/mail_providers.h"
#include "features/media/data/private_files.h"
#include "features/media/presentation/widgets/attach_source_sheet.h"
#include "features/settings/presentation/providers/me_provider.h"
#include "features/settings/presentation/providers/saved_sign_in_source.h"
#include "platform/desktop_url_launcher.h"
#include "platform/firebase/secret_store.h"
#include "platform/input_method_insets.h"
#include "platform/launcher_entry_badge.h"
#include "platform/plugin_registry.h"
#include "platform/portal_appearance.h"
#include "platform/qt_app_lifecycle.h"
#include "platform/qt_clipboard.h"
#include "platform/qt_connectivity.h"
#include "platform/qt_window_focus.h"

namespace {

QVBoxLayout* contentLayout(QWidget* content) {
  if (auto* existing = qobject_cast<QVBoxLayout*>(content->layout())) return existing;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  return layout;
}

// The Firebase project must be fully described before anything talks to it.
void checkFirebaseOptions(const FirebaseOptions& options) {
  if (options.apiKey.isEmpty() || options.projectId.isEmpty() || options.appId.isEmpty())
    throw std::runtime_error("the Firebase options of this build are incomplete");
}

// The plug-in the runner registered for an interface, else the application's own.
template <class Interface, class Make>
std::shared_ptr<Interface> plugin(const BrivoHost& host, Make makeOwn) {
  if (auto registered = host.plugins ? host.plugins->get<Interface>() : nullptr) return registered;
  return makeOwn();
}

}  // namespace

QCoro::Task<> bootstrap(BrivoHost host, StartupOptions options) {
  auto* layout = contentLayout(host.content);

  // A build that points at the wrong service starts nothing at all.
  const auto error = options.configError ? options.configError() : AppConfig::configError();
  if (error) {
    qCritical().noquote() << "brivo config:" << *error;
    layout->addWidget(new MisconfiguredApp(*error, host.content));
    if (host.contentReady) host.contentReady();
    co_return;
  }

  auto clock =
      options.clock ? options.clock : std::shared_ptr<Clock>(std::make_shared<SystemClock>());
  // The application's one HTTP client: the identity, analytics, Remote Config and every feature's
  // requests go over it.
  auto http = std::make_shared<QNetworkAccessManager>();

  // Firebase and the identity client. Without them nobody can sign in, and the remote switches
  // keep their built-in values.
  const FirebaseOptions firebase =
      options.firebase.value_or(DefaultFirebaseOptions::currentPlatform());
  std::shared_ptr<FirebaseAuthClient> identity;
  try {
    checkFirebaseOptions(firebase);
    auto secrets = options.secrets
                       ? options.secrets
                       : std::shared_ptr<SecretStore>(std::make_shared<KeychainSecretStore>());
    identity = std::make_shared<FirebaseAuthClient>(
        firebase.apiKey,
        options.firebaseEndpoints.value_or(FirebaseAuthClient::Endpoints::forBuild()), http, clock,
        secrets, QStringLiteral("brivo.auth.") + firebase.projectId);
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[bootstrap] Firebase did not start: ") + errorText(e));
  }

  auto preferences =
      options.preferences
          ? options.preferences
          : std::shared_ptr<PreferenceStore>(std::make_shared<SettingsPreferenceStore>());

  // One lifecycle for analytics (which flushes when the application is hidden) and the features.
  auto lifecycle = plugin<AppLifecycle>(host, [] { return std::make_shared<QtAppLifecycle>(); });
  AnalyticsStartOptions analyticsOptions = options.analytics.value_or(AnalyticsStartOptions{});
  if (!analyticsOptions.lifecycle) analyticsOptions.lifecycle = lifecycle;
  if (!analyticsOptions.openPreferences)
    analyticsOptions.openPreferences = [preferences] { return preferences; };
  if (!analyticsOptions.clock) analyticsOptions.clock = clock;
  if (!analyticsOptions.http) analyticsOptions.http = http;
  auto analytics = startAnalytics(analyticsOptions);

  // The remote switches keep what they fetched in the preference store, so the store is opened
  // before them (opening it is immediate).
  std::shared_ptr<RemoteConfig> remote;
  if (identity) {
    auto backend = std::make_shared<FirebaseRemoteConfigClient>(
        firebase, preferences, http, clock,
        options.remoteConfigEndpoint.value_or(FirebaseRemoteConfigClient::defaultEndpoint()));
    // The first fetch loads the TLS library, which the first frame does not need.
    FirebaseRemoteSwitches::FetchStart afterFirstFrame;
    if (host.afterFirstFrame) afterFirstFrame = host.afterFirstFrame;
    remote = co_await FirebaseRemoteSwitches::start(backend, clock, std::move(afterFirstFrame));
  } else {
    remote = std::make_shared<DefaultRemoteConfig>();
  }

  // Nothing to capture on this platform; not waited for.
  detach(PendingInvite::captureInstallReferrer(preferences), "install referrer");

  auto launcher = plugin<UrlLauncher>(host, [] { return std::make_shared<DesktopUrlLauncher>(); });
  auto focus = plugin<WindowFocus>(host, [&host] {
    return std::make_shared<QtWindowFocus>(host.content ? host.content->window() : nullptr);
  });

  std::shared_ptr<AppAuthService> auth;
  if (identity) {
    co_await identity->restore();
    FirebaseAuthGateway::Host gatewayHost{
        [launcher](QUrl url) { return launcher->launch(url, LaunchMode::externalApplication); },
        [focus] { focus->bringToFront(); }, clock};
    std::shared_ptr<FirebaseAuthGateway> gateway;
    if (options.google) {
      auto browser =
          std::make_shared<LoopbackBrowser>(gatewayHost.open, gatewayHost.bringToFront, clock);
      gateway = std::make_shared<FirebaseAuthGateway>(
          identity, GoogleDesktopSignInFlow::firebase(identity, browser, clock, *options.google));
    } else {
      gateway = std::make_shared<FirebaseAuthGateway>(identity, gatewayHost);
    }
    auth = std::make_shared<AppAuthService>(gateway);
  } else {
    auth = std::make_shared<AppAuthService>(nullptr);
  }

  logLine(QStringLiteral("[bootstrap] API ") + AppConfig::baseUrl());

  std::vector<Binding> bindings{
      bind(authServiceProvider, auth),
      bind(authTokenProvider, auth),
      bind(sharedPreferencesProvider, preferences),
      bind(analyticsProvider, analytics),
      bind(remoteConfigProvider, remote),
      bind(clockProvider, clock),
      bind(httpClientProvider, http),
      bind(urlLauncherProvider, launcher),
      bind(windowFocusProvider, focus),
      bindWith(routerBindingsProvider, [](Ref&) { return appRouterBindings(); }),
      bindWith(navigatorProvider, [](Ref& ref) { return ref.read(routerProvider); }),
      bind(meRecordTargetsProvider, std::make_shared<MeRecordProviderTargets>()),
      // Gmail message links open the in-app mail screen only for users whose record says so.
      bindWith(mailScreenOnProvider, [](Ref& ref) { return *ref.watch(mailViewOnProvider); }),
  };
  bindings.push_back(bind(connectivityPluginProvider, plugin<Connectivity>(host, [] {
                            auto connectivity = std::make_shared<QtConnectivity>();
                            connectivity->start();
                            return connectivity;
                          })));
  bindings.push_back(bind(appLifecycleProvider, lifecycle));
  bindings.push_back(bind(systemAppearanceProvider, plugin<SystemAppearance>(host, [] {
                            return std::make_shared<PortalAppearance>();
                          })));
  bindings.push_back(bind(viewInsetsProvider, plugin<ViewInsets>(host, [] {
                            return std::make_shared<InputMethodInsets>();
                          })));
  bindings.push_back(bind(clipboardProvider,
                          plugin<Clipboard>(host, [] { return std::make_shared<QtClipboard>(); })));
  bindings.push_back(bind(appBadgeProvider, plugin<AppBadge>(host, [] {
                            return std::make_shared<LauncherEntryBadge>();
                          })));
  // No share sheet of our own: without the runner's, sharing falls back to the clipboard.
  if (auto sheet = host.plugins ? host.plugins->get<ShareSheet>() : nullptr)
    bindings.push_back(bind(shareSheetProvider, sheet));
  for (auto& extra : options.extraBindings) bindings.push_back(std::move(extra));
  // After the caller's own, which win: the first binding of a provider is the one used.
  bindings.push_back(dictationWithRecorder());
  bindings.push_back(aiConsentSheetBinding());
  bindings.push_back(composerMediaBinding());
  bindings.push_back(paymentFrameViewsBinding());
  bindings.push_back(savedSignInSourceBinding());
  for (Binding& binding : callQuestionBindings()) bindings.push_back(std::move(binding));
  bindings.push_back(recordingPlayerBinding());
  bindings.push_back(deliveryPickerBinding());

  auto container = std::make_unique<ProviderContainer>(std::move(bindings));
  wireFeatures(*container);
  // Recordings and opened files of an earlier run (one that crashed, or a user who never signed
  // out) do not outlive it.
  PrivateFiles::emptyAll(*container->read(privateFilesRootProvider));
  auto* app = new BrivoApp(std::move(container), host.content);
  layout->addWidget(app);
  if (host.contentReady) host.contentReady();
  if (options.started) options.started(app);
}
