#include "core/analytics/start_analytics.h"

#include "core/analytics/posthog_http_analytics.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/uncaught_errors.h"
#include "core/utils/log.h"

namespace {

void flushWhenHidden(const std::shared_ptr<PostHogHttpAnalytics>& analytics,
                     const std::shared_ptr<AppLifecycle>& lifecycle) {
  // Hidden is a moment the user may not come back from, so what is queued goes out then. A mere
  // loss of focus (inactive) is not: the user is still looking at Brivo. A flush with nothing
  // queued sends nothing.
  QObject::connect(
      lifecycle.get(), &AppLifecycle::stateChanged, lifecycle.get(),
      [weak = std::weak_ptr(analytics)](AppLifecycleState state) {
        if (state == AppLifecycleState::resumed || state == AppLifecycleState::inactive) return;
        if (auto strong = weak.lock()) detach(strong->flush(), "analytics flush");
      });
}

}  // namespace

std::shared_ptr<Analytics> startAnalytics(AnalyticsStartOptions options) {
  const AnalyticsConfig config = options.config ? *options.config : AnalyticsConfig::resolve();
  if (config.projectKey.trimmed().isEmpty()) return std::make_shared<NoAnalytics>();
  try {
    auto preferences = options.openPreferences ? options.openPreferences()
                                               : std::make_shared<SettingsPreferenceStore>();
    if (!preferences) throw std::runtime_error("no preference store");
    const AppVersion version = options.readVersion ? options.readVersion() : AppVersion::current();
    auto analytics = std::make_shared<PostHogHttpAnalytics>(
        config, posthog::baseProperties(options.platform, version), std::move(preferences),
        options.http, options.clock);
    if (options.reportUncaught) {
      // Weak: the handlers are process-wide and may outlive this client.
      reportUncaughtErrors([weak = std::weak_ptr(analytics)](const UncaughtError& uncaught) {
        if (auto strong = weak.lock()) strong->captureUncaught(uncaught);
      });
    }
    if (options.lifecycle) flushWhenHidden(analytics, options.lifecycle);
    return analytics;
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[analytics] HTTP analytics did not start: ") + errorText(e));
  }
  return std::make_shared<NoAnalytics>();
}
