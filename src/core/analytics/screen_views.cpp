/*
 * Turns page views into "$screen" events and offers the observer through a provider that watches
 * the analytics one.
 */
#include "core/analytics/screen_views.h"

#include "core/analytics/posthog_payloads.h"

void AnalyticsScreenObserver::view(const ViewedRoute& route) {
  if (route.kind != RouteKind::page) return;
  const QString name = route.name.trimmed();
  // A name of nothing but spaces is empty after trimming and counts as unnamed.
  if (name.isEmpty() || !analytics_) return;
  analytics_->capture(QStringLiteral("$screen"), posthog::screenProperties(name));
}

std::shared_ptr<AnalyticsScreenObserver> screenViewObserver(std::shared_ptr<Analytics> analytics) {
  return std::make_shared<AnalyticsScreenObserver>(std::move(analytics));
}

const Provider<AnalyticsScreenObserver> screenViewObserverProvider([](Ref& ref) {
  return screenViewObserver(ref.watch(analyticsProvider));
});
