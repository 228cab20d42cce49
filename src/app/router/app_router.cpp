/*
 * Turns navigation requests into a back stack of pages and shows the top one. Requests become
 * steps that run() takes one at a time; for a new location, resolve() applies the redirect guard
 * and the route table, then replaceStack() or pushEntry() builds the pages. A step that changes
 * stack_ ends in settle(), which brings widgets and signals in line with it. Removed pages pass
 * through discard(), which defers their deletion and also ends a waiting pushAndWait(). Change
 * stack_ only inside run(), as the steps rely on it not changing under them.
 */
#include "app/router/app_router.h"

#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/di/provider_container.h"
#include "core/errors/error_text.h"
#include "core/navigation/app_routes.h"
#include "core/utils/log.h"
#include "core/utils/object_wait.h"

namespace {

// More redirects than this for one navigation means the rules send the user round in circles.
constexpr int kRedirectLimit = 5;

QWidget* errorPage(AppRouter* router) {
  auto* page = new QWidget;
  page->setObjectName("router-error");
  auto* layout = new QVBoxLayout(page);
  auto* title = new StyledText(
      QObject::tr("Page not found"), TextStyle{.size = 17, .weight = 600},
      [](const AppPalette& p) { return p.ink; }, page);
  title->setAlignment(Qt::AlignCenter);
  auto* home = new InkPill(QObject::tr("Go home"), [router = QPointer<AppRouter>(router)] {
    if (router) router->go("/");
  });
  home->setParent(page);
  home->setObjectName("router-error-home");
  layout->addStretch();
  layout->addWidget(title);
  layout->addSpacing(16);
  layout->addWidget(home, 0, Qt::AlignHCenter);
  layout->addStretch();
  return page;
}

ShellFrame* plainShell(QWidget* pages) {
  auto* frame = new ShellFrame;
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pages);
  return frame;
}

}  // namespace

void ShellFrame::setLocation(const QString&, bool) {}

RoutePage pushedPage(QWidget* screen, const QString& key, const QString& name,
                     bool fullscreenDialog) {
  auto* surface = new QWidget;
  // The theme gives the window role the palette's background colour.
  surface->setBackgroundRole(QPalette::Window);
  surface->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(surface);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(screen);
  return {surface, screen, key, name, PageKind::pushed, fullscreenDialog};
}

AppRouter::AppRouter(ProviderContainer& container, RouterBindings bindings,
                     std::shared_ptr<const ScreenRegistry> screens, QObject* parent)
    : QObject(parent),
      container_(container),
      bindings_(std::move(bindings)),
      screens_(screens ? std::move(screens) : std::make_shared<const ScreenRegistry>()) {
  root_ = new QStackedWidget;
  root_->setObjectName("root");
  root_->setProperty(kNavigatorProperty, QVariant::fromValue<QObject*>(this));
  // Runs the guard and builds the first screens at once, so the bindings and the registry must be
  // ready before construction, and root_ must be set up before this line.
  go("/");
}

AppRouter::~AppRouter() {
  // The host may have taken the navigator into its window and deleted it already.
  delete root_.data();
}

AppRouter* AppRouter::of(const QWidget* widget) {
  return dynamic_cast<AppRouter*>(Navigator::of(widget));
}

// Only the outermost call drains the queue; a nested one returns before its step has run, so its
// caller must not expect a changed stack. If a page built by go("/a") calls go("/b"), the stack
// for "/a" is finished and shown first, then replaced. An exception drops the waiting steps and
// reaches the outermost caller.
void AppRouter::run(std::function<void()> step) {
  // A screen built or shown during a navigation may navigate itself: that waits its turn.
  queue_.push_back(std::move(step));
  if (running_) return;
  running_ = true;
  try {
    while (!queue_.empty()) {
      auto next = std::move(queue_.front());
      queue_.pop_front();
      next();
    }
  } catch (...) {
    // Undo, then rethrow whatever it is: a screen that failed to build leaves the router usable
    // for the next navigation.
    queue_.clear();
    running_ = false;
    throw;
  }
  running_ = false;
}

RedirectInputs AppRouter::currentInputs() {
  return bindings_.inputs ? bindings_.inputs(container_) : RedirectInputs{};
}

// Repeats the guard and the route match until neither redirects, reading fresh inputs on each
// pass. The result holds the final location, or the requested one without a chain when the
// redirects go round.
AppRouter::Resolution AppRouter::resolve(const QString& location) {
  QStringList visited;
  QString current = location;
  for (;;) {
    const RouteLocation parsed = RouteLocation::parse(current);
    const RedirectDecision decision = redirectGuard(currentInputs(), parsed.uri);
    // Saved before any redirect is followed, because the next pass parses another location, which
    // need not carry the code.
    if (decision.inviteCode) saveInvite(*decision.inviteCode);

    std::optional<QString> next = decision.redirect;
    std::optional<std::vector<RouteMatch>> chain;
    if (!next) {
      chain = matchRoute(appRouteTable(), parsed);
      if (chain) {
        for (const RouteMatch& match : *chain) {
          if (match.route->redirect) {
            next = match.route->redirect;
            break;
          }
        }
      }
      // A screen no feature has registered would be an empty page with nothing to do on it:
      // home stands in for it, where home is there to go to.
      if (!next && chain && !chain->empty() && parsed.path != QLatin1String("/") &&
          screens_->has(ScreenId::thread)) {
        const RouteDef& top = *chain->back().route;
        if (top.screen && !screens_->has(*top.screen)) {
          logLine("[router] " + screenName(*top.screen) + " is not part of this build: " + current +
                  " goes home");
          next = QStringLiteral("/");
        }
      }
    }
    if (!next) return {current, std::move(chain)};

    // current is added before the test, so a location that redirects to itself is caught on the
    // first pass, and "/a" to "/b" to "/a" on the second. Five redirects are followed; a sixth
    // makes the list 6 long and ends the search.
    visited << current;
    if (visited.contains(*next) || visited.size() > kRedirectLimit) {
      logLine("[router] Redirect loop at " + location);
      return {location, std::nullopt};
    }
    current = *next;
  }
}

void AppRouter::saveInvite(const QString& code) {
  if (!bindings_.saveInvite) {
    logLine("[router] A join link arrived, but nothing keeps invites");
    return;
  }
  // Keeping the invite must never stop the navigation (no preference store, for one).
  try {
    bindings_.saveInvite(container_, code);
  } catch (const std::exception& error) {
    logLine(QStringLiteral("[router] The invite was not kept: ") + errorText(error));
  }
}

RoutePage AppRouter::buildPage(const RouteDef& route, const QString& key, const QString& name,
                               const ScreenArgs& args) {
  QWidget* screen = screens_->build(*route.screen, container_, args);
  if (route.page == PageKind::pushed) return pushedPage(screen, key, name, route.fullscreenDialog);
  return {screen, screen, key, name, route.page, false};
}

AppRouter::Entry AppRouter::makeEntry(const RouteMatch& match, const QString& location) {
  Entry entry;
  entry.route = match.route;
  entry.navigator = match.navigator;
  entry.location = location;
  entry.args = match.route->args ? match.route->args(match.state) : ScreenArgs{};
  entry.page = buildPage(*match.route, match.pageKey(), match.state.fullPath, entry.args);
  entry.serial = nextSerial_++;
  return entry;
}

// With a null route, replaceStack() never reuses this page, and with an empty name, settle()
// reports no screen view for it.
AppRouter::Entry AppRouter::makeErrorEntry(const QString& location) {
  Entry entry;
  QWidget* page = errorPage(this);
  entry.page = {page, page, "error:" + location, QString(), PageKind::noTransition, false};
  entry.navigator = NavigatorId::root;
  entry.location = location;
  entry.serial = nextSerial_++;
  return entry;
}

void AppRouter::discard(Entry& entry) {
  if (QWidget* widget = entry.page.widget) {
    widget->hide();
    if (auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget()))
      stack->removeWidget(widget);
    // Later: the page may be the one whose button asked to leave it.
    widget->deleteLater();
  }
  entry.page.widget = nullptr;
  entry.page.screen = nullptr;
  if (QObject* leaving = entry.leaving.data()) {
    // Destroying this object is what resumes pushAndWait(); deleteLater puts that off until
    // control is back in the event loop.
    entry.leaving = nullptr;
    leaving->deleteLater();
  }
}

void AppRouter::go(const QString& location) {
  run([this, location] { replaceStack(resolve(location)); });
}

// Builds the new stack in next, taking over old pages with the same route, key and navigator so
// that their widgets keep their state. Whatever is left in stack_ is discarded once the new pages
// exist.
void AppRouter::replaceStack(const Resolution& resolution) {
  std::vector<Entry> next;
  if (!resolution.chain) {
    next.push_back(makeErrorEntry(resolution.location));
  } else {
    const auto& chain = *resolution.chain;
    for (size_t i = 0; i < chain.size(); ++i) {
      const RouteMatch& match = chain[i];
      if (!match.route->screen) continue;
      // The pages under the top one stand for their own part of the path; one whose screen is
      // not registered is left out rather than shown empty when the user goes back.
      const bool top = i + 1 == chain.size();
      if (!top && !screens_->has(*match.route->screen)) continue;
      const QString location = top ? resolution.location : match.state.matchedLocation;
      const QString key = match.pageKey();
      auto kept = std::find_if(stack_.begin(), stack_.end(), [&](const Entry& e) {
        return e.page.widget && e.route == match.route && e.page.key == key &&
               e.navigator == match.navigator;
      });
      if (kept == stack_.end()) {
        next.push_back(makeEntry(match, location));
        continue;
      }
      Entry entry = std::move(*kept);
      // Emptied so that neither a later match nor the discard loop below touches the widget that
      // moved to entry.
      kept->page.widget = nullptr;
      entry.location = location;
      const ScreenArgs args = match.route->args ? match.route->args(match.state) : ScreenArgs{};
      if (!(args == entry.args)) {
        if (auto* routed = dynamic_cast<RoutedScreen*>(entry.page.screen)) {
          routed->setScreenArgs(args);
          entry.args = args;
        } else {
          Entry fresh = makeEntry(match, location);
          // The rebuilt page keeps the old serial, so settle() does not report it as newly viewed.
          // It also takes over leaving, so that discarding the old page does not complete a wait.
          fresh.serial = entry.serial;
          fresh.leaving = std::exchange(entry.leaving, nullptr);
          discard(entry);
          entry = std::move(fresh);
        }
      }
      next.push_back(std::move(entry));
    }
  }
  for (Entry& old : stack_) discard(old);
  stack_ = std::move(next);
  settle();
}

void AppRouter::push(const QString& location) {
  run([this, location] { pushEntry(location, nullptr); });
}

// leaving goes to the pushed entry, and discard() deletes it whichever way the page goes: by a
// pop, a remove or a replaced stack. As a child of the router it also dies with the router, which
// ends the wait too.
QCoro::Task<> AppRouter::pushAndWait(QString location) {
  QPointer<QObject> leaving = new QObject(this);
  run([this, location, leaving] { pushEntry(location, leaving); });
  co_await untilDestroyed(leaving);
}

void AppRouter::pushEntry(const QString& location, QObject* leaving) {
  const Resolution resolution = resolve(location);
  Entry entry;
  if (!resolution.chain) {
    entry = makeErrorEntry(resolution.location);
  } else {
    const RouteMatch& match = resolution.chain->back();
    // Every push is a page of its own, even for a location already on the stack.
    entry = makeEntry(match, resolution.location);
    // With serial 7 the key ends in "#7", so two pushes of one location differ, and a later go()
    // there builds its own page instead of reusing this one.
    entry.page.key += "#" + QString::number(entry.serial);
  }
  entry.leaving = leaving;
  stack_.push_back(std::move(entry));
  settle();
}

bool AppRouter::canPop() const { return stack_.size() > 1; }

void AppRouter::popTop() {
  if (stack_.size() <= 1) return;
  discard(stack_.back());
  stack_.pop_back();
  settle();
}

void AppRouter::pop() {
  run([this] { popTop(); });
}

void AppRouter::back(const QString& fallback) {
  // The choice is made inside the step, since steps queued earlier can still change the size of
  // the stack.
  run([this, fallback] {
    if (stack_.size() > 1)
      popTop();
    else
      replaceStack(resolve(fallback));
  });
}

void AppRouter::remove(const QWidget* screen) {
  // The step may wait in the queue while the screen is deleted; the guarded pointer then reads
  // null and nothing is removed.
  const QPointer<const QWidget> target(screen);
  run([this, target] {
    const QWidget* wanted = target.data();
    if (!wanted || stack_.size() <= 1) return;
    const auto held = std::find_if(stack_.begin(), stack_.end(), [wanted](const Entry& e) {
      return e.page.widget && (e.page.widget == wanted || e.page.widget->isAncestorOf(wanted));
    });
    if (held == stack_.end()) return;
    discard(*held);
    stack_.erase(held);
    settle();
  });
}

void AppRouter::refresh() {
  run([this] {
    if (stack_.empty()) {
      replaceStack(resolve("/"));
      return;
    }
    const QString current = location();
    Resolution resolution = resolve(current);
    // An unchanged location keeps the whole stack, pushed pages included. After a sign-out on
    // "/c/42" resolve() gives "/login", which differs, so the stack is replaced.
    if (resolution.location != current) replaceStack(resolution);
  });
}

QString AppRouter::location() const { return stack_.empty() ? QString() : stack_.back().location; }

void AppRouter::settle() {
  if (!root_) return;  // the window that held the navigator is gone
  const bool needsShell = std::any_of(stack_.begin(), stack_.end(), [](const Entry& e) {
    return e.navigator == NavigatorId::shell;
  });
  // The shell must exist before the loop below places pages, because shellPages_ is null until
  // then. It is made once and stays while any shell page is on the stack, even a covered one.
  if (needsShell && !shell_) {
    auto* pages = new QStackedWidget;
    pages->setObjectName("shell");
    ShellFrame* frame = bindings_.shell ? bindings_.shell(pages, container_) : plainShell(pages);
    shellPages_ = pages;
    shell_ = frame;
    root_->addWidget(frame);
  } else if (!needsShell && shell_) {
    root_->removeWidget(shell_);
    shell_->hide();
    shell_->deleteLater();
    shell_ = nullptr;
    shellPages_ = nullptr;
  }

  Entry* topShell = nullptr;
  for (Entry& entry : stack_) {
    QStackedWidget* navigator = entry.navigator == NavigatorId::shell ? shellPages_ : root_;
    if (entry.page.widget && entry.page.widget->parentWidget() != navigator)
      navigator->addWidget(entry.page.widget);
    if (entry.navigator == NavigatorId::shell) topShell = &entry;
  }
  // Set even when a root page covers the shell, so that the right page is there once it is
  // uncovered.
  if (topShell) shellPages_->setCurrentWidget(topShell->page.widget);
  if (stack_.empty()) return;

  const Entry& top = stack_.back();
  root_->setCurrentWidget(top.navigator == NavigatorId::shell ? static_cast<QWidget*>(shell_)
                                                              : top.page.widget);
  const QString path = RouteLocation::parse(top.location).path;
  if (shell_) shell_->setLocation(path, !AppRoutes::leadsWithBack(path));

  // Serials start at 1 and shownSerial_ at 0, so the first page counts as new. With pages 1 and 2
  // open, a pop leaves 1 on top while 2 was shown last, so page 1 is reported again. New arguments
  // alone keep the serial and bring only locationChanged.
  const bool newTop = top.serial != shownSerial_;
  const QString name = top.page.name.trimmed();
  shownSerial_ = top.serial;
  // A slot may navigate: run() queues that, so top still refers to a live entry while the signals
  // go out.
  if (top.location != shownLocation_) {
    shownLocation_ = top.location;
    emit locationChanged(shownLocation_);
  }
  if (newTop && !name.isEmpty()) emit screenViewed(name);
}

std::vector<AppRouter::PageInfo> AppRouter::pages() const {
  std::vector<PageInfo> info;
  for (const Entry& e : stack_)
    info.push_back({e.page.key, e.page.name, e.location, e.navigator, e.page.kind,
                    e.page.fullscreenDialog, e.page.widget, e.page.screen});
  return info;
}

QWidget* AppRouter::currentScreen() const {
  return stack_.empty() ? nullptr : stack_.back().page.screen;
}
