#include "platform/qt_app_lifecycle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace {

AppLifecycleState fromQt(Qt::ApplicationState state) {
  switch (state) {
    case Qt::ApplicationActive:
      return AppLifecycleState::resumed;
    case Qt::ApplicationInactive:
      return AppLifecycleState::inactive;
    case Qt::ApplicationHidden:
      return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
      return AppLifecycleState::paused;
  }
  return AppLifecycleState::resumed;
}

// Desktop platforms report a minimised or hidden window only as an inactive application (or not
// at all). Out of sight: every shown window is minimised, or none is shown any more.
bool outOfSight(bool everShown) {
  bool anyShown = false;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (!window->isVisible() || window->type() != Qt::Window) continue;
    if (window->windowState() != Qt::WindowMinimized) return false;
    anyShown = true;
  }
  return anyShown || everShown;
}

}  // namespace

QtAppLifecycle::QtAppLifecycle() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return;
  state_ = fromQt(QGuiApplication::applicationState());
  connect(app, &QGuiApplication::applicationStateChanged, this, [this] { update(); });
  connect(app, &QCoreApplication::aboutToQuit, this, [this] {
    quitting_ = true;
    move(AppLifecycleState::detached);
  });
  app->installEventFilter(this);
}

bool QtAppLifecycle::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if ((type == QEvent::WindowStateChange || type == QEvent::Show || type == QEvent::Hide) &&
      qobject_cast<QWindow*>(watched)) {
    // Before the first window is shown the application is starting, not hidden.
    if (type == QEvent::Show) everShown_ = true;
    update();
  }
  return false;
}

void QtAppLifecycle::update() {
  if (quitting_) return;
  const auto state = fromQt(QGuiApplication::applicationState());
  move(state != AppLifecycleState::paused && outOfSight(everShown_) ? AppLifecycleState::hidden
                                                                    : state);
}

void QtAppLifecycle::move(AppLifecycleState next) {
  if (next == state_) return;
  state_ = next;
  emit stateChanged(next);
}
