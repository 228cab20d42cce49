#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>

#include "core/di/provider.h"

class QWidget;

// Moves between the application's screens. The router implements it; features navigate only
// through this, never through the router itself.
class Navigator {
 public:
  virtual ~Navigator() = default;

  // Replaces the back stack with the pages of the location (a path, or a brivo: link).
  virtual void go(const QString& location) = 0;
  // Puts the location's page on top of the back stack.
  virtual void push(const QString& location) = 0;
  // Puts the location's page on top and completes once that page has left the back stack
  // (popped, or replaced by a go). A navigator that cannot tell completes at once.
  virtual QCoro::Task<> pushAndWait(QString location);
  virtual bool canPop() const = 0;
  // Removes the top page; nothing when only one page is left.
  virtual void pop() = 0;
  // Pops when it can, otherwise goes to the fallback.
  virtual void back(const QString& fallback = QStringLiteral("/")) = 0;
  // Removes the page that shows `screen` from the back stack wherever it stands, so the pages
  // above it stay; nothing when no page shows it or it is the only page. A navigator that keeps
  // no pages of widgets has none to remove.
  virtual void remove(const QWidget* screen);
  // The location on screen, such as "/c/42?at=start".
  virtual QString location() const = 0;

  // The navigator that shows the widget, or null when it is not inside one.
  static Navigator* of(const QWidget* widget);
};

// The property of the widget a navigator shows its pages in: a QObject that is a Navigator.
inline constexpr char kNavigatorProperty[] = "brivoNavigator";

// The application's navigator. Start-up binds the router; the default stays on "/" and logs
// what it was asked, so state that navigates can live in a container without screens.
extern const Provider<Navigator> navigatorProvider;
