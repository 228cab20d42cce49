#pragma once

#include <QObject>
#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/router/redirect_guard.h"
#include "app/router/route_table.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_registry.h"

class ProviderContainer;

class Ref;
class AppRouter;

// One page of a navigator: what it shows, its key and the name the screen-view observer reports.
struct RoutePage {
  QWidget* widget = nullptr;  // what the navigator holds
  QWidget* screen = nullptr;  // the screen inside it (the same widget unless wrapped)
  QString key;
  QString name;
  PageKind kind = PageKind::noTransition;
  bool fullscreenDialog = false;
};

// A detail page: the screen on a surface filled with the theme's background, so that it covers
// what lies below.
RoutePage pushedPage(QWidget* screen, const QString& key, const QString& name,
                     bool fullscreenDialog = false);

// The frame around the shell navigator's pages. The app shell derives from it; the router makes
// one while any page of the shell is on the back stack and tells it every location it shows.
class ShellFrame : public QWidget {
  Q_OBJECT
 public:
  explicit ShellFrame(QWidget* parent = nullptr) : QWidget(parent) {}
  // The location's path (without its query), and whether the menu button shows there.
  virtual void setLocation(const QString& path, bool showMenu);
};

// Builds the shell around the shell navigator, which the frame takes into its own layout.
using ShellFactory = std::function<ShellFrame*(QWidget* pages, ProviderContainer& container)>;

// What the router reads from the rest of the application. Start-up binds the real ones; left
// empty, the guard sees nobody signed in and join links are not kept.
struct RouterBindings {
  // The guard's inputs now; read on every run, so the onboarded flag is never listened to.
  std::function<RedirectInputs(ProviderContainer&)> inputs;
  // Keeps a join link's code as the pending invite. Started, never waited for.
  std::function<void(ProviderContainer&, const QString& code)> saveInvite;
  // Called once the router exists: listens to the session and the access and calls refresh()
  // when either changes; connects the screen-view observer to screenViewed().
  std::function<void(Ref&, AppRouter&)> attach;
  ShellFactory shell;  // none: a bare frame
};

// Our router: the route table, a redirect guard run on every navigation and every refresh, and
// a back stack of pages over two QStackedWidget navigators: the root one, whose pages show above
// the shell, and the shell's own. It starts at "/".
class AppRouter : public QObject, public Navigator {
  Q_OBJECT
 public:
  AppRouter(ProviderContainer& container, RouterBindings bindings,
            std::shared_ptr<const ScreenRegistry> screens, QObject* parent = nullptr);
  ~AppRouter() override;

  // The root navigator; the host places it in the window and toasts use it as their overlay.
  QStackedWidget* rootNavigator() const { return root_; }
  // The shell's navigator while the shell is up, else null.
  QStackedWidget* shellNavigator() const { return shellPages_; }

  // The router that shows the widget, or null.
  static AppRouter* of(const QWidget* widget);

  // Replaces the back stack with the pages of the location (a path, or a brivo: link).
  Q_INVOKABLE void go(const QString& location) override;
  // Puts the location's page on top of the back stack.
  Q_INVOKABLE void push(const QString& location) override;
  QCoro::Task<> pushAndWait(QString location) override;
  Q_INVOKABLE bool canPop() const override;
  // Removes the top page; the one below shows again. Nothing when only one page is left.
  Q_INVOKABLE void pop() override;
  // Pops when it can, otherwise goes to the fallback.
  Q_INVOKABLE void back(const QString& fallback = QStringLiteral("/")) override;
  // Removes the page that holds the screen, wherever it stands; the top page stays on screen
  // unless it is the one removed.
  void remove(const QWidget* screen) override;
  // Runs the guard again on the current location (the session or the access changed).
  void refresh();

  // The location on screen (the top page's), such as "/c/42?at=start".
  QString location() const override;

  struct PageInfo {
    QString key;
    QString name;
    QString location;
    NavigatorId navigator;
    PageKind kind;
    bool fullscreenDialog;
    QWidget* widget;
    QWidget* screen;
  };
  // The back stack, bottom first.
  std::vector<PageInfo> pages() const;
  // The widget on screen: the top page's screen.
  QWidget* currentScreen() const;

 signals:
  void locationChanged(const QString& location);
  // A named page came on top of the back stack (pushed, replaced or uncovered by a pop).
  void screenViewed(const QString& name);

 private:
  struct Entry {
    RoutePage page;
    NavigatorId navigator = NavigatorId::root;
    QString location;
    const RouteDef* route = nullptr;  // null for the error page
    ScreenArgs args;
    quint64 serial = 0;
    // Deleted when the page leaves the back stack: a waiting push completes on its destruction.
    QPointer<QObject> leaving;
  };
  struct Resolution {
    QString location;
    std::optional<std::vector<RouteMatch>> chain;  // none: the error page
  };

  void run(std::function<void()> step);
  Resolution resolve(const QString& location);
  RedirectInputs currentInputs();
  void saveInvite(const QString& code);
  Entry makeEntry(const RouteMatch& match, const QString& location);
  Entry makeErrorEntry(const QString& location);
  RoutePage buildPage(const RouteDef& route, const QString& key, const QString& name,
                      const ScreenArgs& args);
  void replaceStack(const Resolution& resolution);
  void pushEntry(const QString& location, QObject* leaving);
  void popTop();
  void discard(Entry& entry);
  void settle();

  ProviderContainer& container_;
  RouterBindings bindings_;
  std::shared_ptr<const ScreenRegistry> screens_;
  QPointer<QStackedWidget> root_;
  QPointer<ShellFrame> shell_;
  QPointer<QStackedWidget> shellPages_;
  std::vector<Entry> stack_;
  std::deque<std::function<void()>> queue_;
  bool running_ = false;
  quint64 nextSerial_ = 1;
  quint64 shownSerial_ = 0;
  QString shownLocation_;
};
