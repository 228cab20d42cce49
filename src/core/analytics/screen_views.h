#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "core/analytics/analytics.h"

// What the router tells the observer about a route.
enum class RouteKind { page, dialog, sheet };
struct ViewedRoute {
  QString name;  // blank for an unnamed route
  RouteKind kind = RouteKind::page;
};

// Reports "$screen" for every named page the user comes to; dialogs, sheets and unnamed routes
// report nothing. The router calls it on each navigation.
class AnalyticsScreenObserver {
 public:
  explicit AnalyticsScreenObserver(std::shared_ptr<Analytics> analytics)
      : analytics_(std::move(analytics)) {}

  void didPush(const ViewedRoute& route) { view(route); }
  void didReplace(const std::optional<ViewedRoute>& newRoute) {
    if (newRoute) view(*newRoute);
  }
  // The route that becomes visible again is the one viewed.
  void didPop(const ViewedRoute& popped, const std::optional<ViewedRoute>& nowVisible) {
    (void)popped;
    if (nowVisible) view(*nowVisible);
  }
  // For a router that reports only the page that came on top (AppRouter::screenViewed).
  void pageViewed(const QString& name) { view({name, RouteKind::page}); }

 private:
  void view(const ViewedRoute& route);
  std::shared_ptr<Analytics> analytics_;
};

std::shared_ptr<AnalyticsScreenObserver> screenViewObserver(std::shared_ptr<Analytics> analytics);

extern const Provider<AnalyticsScreenObserver> screenViewObserverProvider;
