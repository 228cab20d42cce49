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

// Desktop platforms report a minimised window only as an inactive application.
bool everyWindowMinimised() {
  bool any = false;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (!window->isVisible() || window->type() != Qt::Window) continue;
    any = true;
    if (window->windowState() != Qt::WindowMinimized) return false;
  }
  return any;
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
  if (event->type() == QEvent::WindowStateChange && qobject_cast<QWindow*>(watched)) update();
  return false;
}

void QtAppLifecycle::update() {
  if (quitting_) return;
  const auto state = fromQt(QGuiApplication::applicationState());
  move(state != AppLifecycleState::resumed && everyWindowMinimised() ? AppLifecycleState::hidden
                                                                     : state);
}

void QtAppLifecycle::move(AppLifecycleState next) {
  if (next == state_) return;
  state_ = next;
  emit stateChanged(next);
}
