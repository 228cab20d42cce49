#pragma once

#include <QMap>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/navigation/route_location.h"
#include "core/navigation/screen_registry.h"

// How a page enters and leaves. The desktop shows none of them animated; the kind decides the
// page's name, its key and whether it covers what lies below with the background colour.
enum class PageKind { standard, noTransition, pushed };

// The navigator a page lives on: the root one, above the shell, or the shell's own.
enum class NavigatorId { root, shell };

// One route as it matched a location.
struct RouteState {
  RouteLocation location;         // the whole location entered
  QString matchedLocation;        // the concrete path up to this route, such as "/c/42"
  QString fullPath;               // the route's pattern from the top, such as "/c/:id"
  QMap<QString, QString> params;  // path parameters, decoded

  std::optional<QString> param(const QString& name) const;
  std::optional<QString> query(const QString& key) const { return location.queryValue(key); }
};

struct RouteDef {
  // A pattern of "/"-separated words and ":name" parameters; a child continues its parent's.
  QString path;
  std::optional<ScreenId> screen;
  std::function<ScreenArgs(const RouteState&)> args;  // none: the screen takes no arguments
  PageKind page = PageKind::noTransition;
  bool fullscreenDialog = false;
  bool onRootNavigator = false;                       // declared inside the shell, shown above it
  std::function<QString(const RouteState&)> pageKey;  // none: the matched location
  std::optional<QString> redirect;                    // a route that only sends elsewhere
  std::vector<RouteDef> children;
};

struct RouteTable {
  std::vector<RouteDef> rootRoutes;   // outside the shell, in order
  std::vector<RouteDef> shellRoutes;  // inside the shell, in order
};

struct RouteMatch {
  const RouteDef* route = nullptr;
  RouteState state;
  NavigatorId navigator = NavigatorId::root;

  // The page key: the route's own when it names one, else the matched location.
  QString pageKey() const;
};

// The application's routes, in the order they are tried.
const RouteTable& appRouteTable();

// The in-app mail screen: "/mail/:id" with the query "mailbox".
RouteDef mailRoute();

// The chain of routes from the top one to the one that takes the whole path, or none. Routes are
// tried in declared order; a route whose pattern fits the start of the path but none of whose
// children take the rest does not match.
std::optional<std::vector<RouteMatch>> matchRoute(const RouteTable& table,
                                                  const RouteLocation& location);
