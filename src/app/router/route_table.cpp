/*
 * Builds the tree of routes once and matches locations against it. Small builders each fill or
 * change one RouteDef, and buildTable nests them into two ordered lists, outside and inside the
 * shell. matchRoute tries the outer list first; matchChain walks a list depth first, adding one
 * RouteMatch per level and taking it off again when a branch fails, so order in the table decides
 * which route wins. A redirect route is matched like any other and is not followed here.
 */
#include "app/router/route_table.h"

namespace {

using Args = std::function<ScreenArgs(const RouteState&)>;

RouteDef screenRoute(QString path, ScreenId screen, PageKind page = PageKind::noTransition,
                     std::vector<RouteDef> children = {}) {
  RouteDef route;
  route.path = std::move(path);
  route.screen = screen;
  route.page = page;
  route.children = std::move(children);
  return route;
}

RouteDef withArgs(RouteDef route, Args args) {
  route.args = std::move(args);
  return route;
}

RouteDef withKey(RouteDef route, std::function<QString(const RouteState&)> key) {
  route.pageKey = std::move(key);
  return route;
}

RouteDef redirectRoute(QString path, QString target) {
  RouteDef route;
  route.path = std::move(path);
  route.redirect = std::move(target);
  return route;
}

// The live browser is a full-screen dialog above the shell, under a conversation or an intent.
RouteDef liveBrowserRoute() {
  // The pattern "browser" has no parameter of its own: "id" comes from the parent route, since
  // matchChain hands parameters down.
  RouteDef route = withArgs(screenRoute("browser", ScreenId::liveBrowser, PageKind::pushed),
                            [](const RouteState& s) { return ScreenArgs{.id = s.param("id")}; });
  route.fullscreenDialog = true;
  route.onRootNavigator = true;
  return route;
}

// The name is captured by copy because the returned function lives on in the table. The value
// lands in id whatever the parameter is called.
Args idArg(const QString& name) {
  return [name](const RouteState& s) { return ScreenArgs{.id = s.param(name)}; };
}

// "new" is tried before ":id", or "/connections/new" would open the detail of a connection called
// "new". The edit route reuses the form's screen but carries its parent's id.
RouteDef connectionsRoute() {
  RouteDef form = screenRoute("new", ScreenId::connectionForm, PageKind::pushed);
  RouteDef edit =
      withArgs(screenRoute("edit", ScreenId::connectionForm, PageKind::pushed), idArg("id"));
  RouteDef detail =
      withArgs(screenRoute(":id", ScreenId::connectionDetail, PageKind::pushed, {std::move(edit)}),
               idArg("id"));
  return screenRoute("/connections", ScreenId::connections, PageKind::noTransition,
                     {std::move(form), std::move(detail)});
}

RouteDef discoverRoute() {
  return withArgs(screenRoute("/discover", ScreenId::discover),
                  [](const RouteState& s) { return ScreenArgs{.idea = s.query("idea")}; });
}

RouteTable buildTable() {
  RouteTable table;
  table.rootRoutes.push_back(screenRoute("/login", ScreenId::login, PageKind::standard));
  table.rootRoutes.push_back(screenRoute("/waitlist", ScreenId::waitlist, PageKind::standard));
  table.rootRoutes.push_back(screenRoute("/onboarding", ScreenId::onboarding, PageKind::standard));
  table.rootRoutes.push_back(redirectRoute("/settings", "/memory"));
  table.rootRoutes.push_back(mailRoute());

  auto& shell = table.shellRoutes;
  // The pattern "/" has no words, so it fits the start of every path but takes only an empty one;
  // being first does not hide the routes after it.
  shell.push_back(withKey(screenRoute("/", ScreenId::thread),
                          [](const RouteState&) { return QStringLiteral("new-chat"); }));
  // Keyed by id: "/c/42" gives "thread-42", and that key stays the same while "/c/42/browser" lies
  // above it.
  shell.push_back(withKey(
      withArgs(
          screenRoute("/c/:id", ScreenId::thread, PageKind::noTransition, {liveBrowserRoute()}),
          [](const RouteState& s) {
            return ScreenArgs{.id = s.param("id"),
                              .startAtTop = s.query("at") == QStringLiteral("start")};
          }),
      [](const RouteState& s) { return "thread-" + s.param("id").value_or(QString()); }));
  shell.push_back(screenRoute("/chats", ScreenId::conversations));
  // The literal child comes first, so "/apps/whatsapp" never reaches the slug route.
  shell.push_back(screenRoute(
      "/apps", ScreenId::apps, PageKind::noTransition,
      {screenRoute("whatsapp", ScreenId::whatsAppLink, PageKind::pushed,
                   {screenRoute("chats", ScreenId::whatsAppChats, PageKind::pushed),
                    screenRoute("new", ScreenId::whatsAppNewChats, PageKind::pushed)}),
       withArgs(screenRoute(":slug", ScreenId::appDetail, PageKind::pushed), idArg("slug"))}));
  shell.push_back(screenRoute("/memory", ScreenId::memory));
  shell.push_back(screenRoute("/routines", ScreenId::routines));
  shell.push_back(screenRoute("/rules", ScreenId::rules));
  shell.push_back(screenRoute("/passwords", ScreenId::passwords));
  shell.push_back(screenRoute("/sign-ins", ScreenId::savedSessions));
  shell.push_back(screenRoute(
      "/intents", ScreenId::intents, PageKind::noTransition,
      {withArgs(screenRoute("new", ScreenId::newIntent),
                [](const RouteState& s) { return ScreenArgs{.outcome = s.query("outcome")}; }),
       withKey(
           withArgs(screenRoute(":id", ScreenId::intentDetail, PageKind::noTransition,
                                {liveBrowserRoute()}),
                    idArg("id")),
           [](const RouteState& s) { return "intent-" + s.param("id").value_or(QString()); })}));
  // Shows the same screen as "/apps" but has no children, so "/connectors/whatsapp" matches
  // nothing.
  shell.push_back(screenRoute("/connectors", ScreenId::apps));
  shell.push_back(screenRoute(
      "/calls", ScreenId::calls, PageKind::noTransition,
      {screenRoute("settings", ScreenId::callSettings, PageKind::pushed),
       withArgs(screenRoute(":id", ScreenId::callDetail, PageKind::pushed), idArg("id"))}));
  shell.push_back(redirectRoute("/me", "/inputs"));
  shell.push_back(screenRoute("/day-map", ScreenId::dayMap));
  shell.push_back(withArgs(screenRoute("/feed", ScreenId::forYou), [](const RouteState& s) {
    return ScreenArgs{.card = s.query("card"), .at = s.query("at")};
  }));
  shell.push_back(screenRoute("/places", ScreenId::places));
  shell.push_back(connectionsRoute());
  shell.push_back(discoverRoute());
  shell.push_back(screenRoute("/wallet", ScreenId::wallet));
  // The child's pattern has two words and takes two segments at once, so "/inputs/world" alone
  // matches nothing.
  shell.push_back(
      screenRoute("/inputs", ScreenId::inputs, PageKind::noTransition,
                  {withArgs(screenRoute("world/:area", ScreenId::worldArea, PageKind::pushed),
                            idArg("area"))}));
  shell.push_back(screenRoute("/notifications", ScreenId::notifications));
  shell.push_back(screenRoute("/invite", ScreenId::invite));
  return table;
}

QStringList patternWords(const QString& pattern) { return pattern.split('/', Qt::SkipEmptyParts); }

// Top routes come with an empty parent and start with "/", so they stand as they are; "/c/:id" and
// "browser" give "/c/:id/browser".
QString joinPattern(const QString& parent, const QString& child) {
  if (child.startsWith('/')) return child;
  return parent.endsWith('/') ? parent + child : parent + "/" + child;
}

// How far one branch has got, counted in segments from the top. Each route tried works on its own
// copy, so a failed try leaves the parent's parameters untouched.
struct MatchStep {
  QString fullPath;
  qsizetype consumed = 0;
  QMap<QString, QString> params;
};

// Returns true with the chain filled from the top route down, or false with the chain as it was.
// For "/c/42/browser", "/c/:id" takes two of the three segments and sets id to 42, then its child
// "browser" takes the last.
bool matchChain(const std::vector<RouteDef>& routes, NavigatorId navigator,
                const RouteLocation& location, const MatchStep& parent,
                std::vector<RouteMatch>& chain) {
  const QStringList& segments = location.segments;
  for (const RouteDef& route : routes) {
    const QStringList words = patternWords(route.path);
    // Keeps the index into segments below in range.
    if (parent.consumed + words.size() > segments.size()) continue;
    MatchStep step{joinPattern(parent.fullPath, route.path), parent.consumed, parent.params};
    bool fits = true;
    for (const QString& word : words) {
      const QString& segment = segments[step.consumed++];
      // Only parameters are decoded; a literal word is compared with the segment as it stands. A
      // child's parameter would replace a parent's of the same name.
      if (word.startsWith(':')) {
        if (segment.isEmpty())
          fits = false;
        else
          step.params.insert(word.mid(1), decodePathSegment(segment));
      } else if (word != segment) {
        fits = false;
      }
      if (!fits) break;
    }
    if (!fits) continue;

    RouteMatch match;
    // Points into the table, so a match is valid only while that table lives unchanged.
    match.route = &route;
    // The flag lifts this route alone: its children are passed the caller's navigator, not the
    // root one.
    match.navigator = route.onRootNavigator ? NavigatorId::root : navigator;
    match.state.location = location;
    match.state.fullPath = step.fullPath;
    match.state.params = step.params;
    match.state.matchedLocation = "/" + segments.mid(0, step.consumed).join('/');

    chain.push_back(match);
    if (step.consumed == segments.size()) return true;
    if (matchChain(route.children, navigator, location, step, chain)) return true;
    // No child took the rest, so this route leaves the chain before the next sibling is tried.
    chain.pop_back();
  }
  return false;
}

}  // namespace

std::optional<QString> RouteState::param(const QString& name) const {
  auto it = params.constFind(name);
  if (it == params.constEnd()) return std::nullopt;
  return *it;
}

QString RouteMatch::pageKey() const {
  if (route && route->pageKey) return route->pageKey(state);
  return state.matchedLocation;
}

RouteDef mailRoute() {
  RouteDef route = screenRoute("/mail/:id", ScreenId::mail, PageKind::pushed);
  route.args = [](const RouteState& s) {
    return ScreenArgs{.id = s.param("id"), .mailbox = s.query("mailbox")};
  };
  return route;
}

// Built on the first call and kept for the process, which keeps the route pointers in the matches
// valid.
const RouteTable& appRouteTable() {
  static const RouteTable table = buildTable();
  return table;
}

// A failed first search leaves the chain empty, so the second can use the same vector; a returned
// chain has at least one match.
std::optional<std::vector<RouteMatch>> matchRoute(const RouteTable& table,
                                                  const RouteLocation& location) {
  if (!location.isInApp()) return std::nullopt;
  std::vector<RouteMatch> chain;
  if (matchChain(table.rootRoutes, NavigatorId::root, location, {"", 0, {}}, chain)) return chain;
  if (matchChain(table.shellRoutes, NavigatorId::shell, location, {"", 0, {}}, chain)) return chain;
  return std::nullopt;
}
