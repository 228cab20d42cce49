#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>

#include "app/router/app_router.h"
#include "core/di/provider_container.h"

class QWidget;

// What the router reads from the session, the access, onboarding and invites. Start-up overrides
// it with the real providers; the default sees nobody signed in.
inline const Provider<RouterBindings> routerBindingsProvider([](Ref&) { return RouterBindings{}; });

// The one router of the application, made on first read and kept for the process.
inline const Provider<AppRouter> routerProvider([](Ref& ref) {
  auto bindings = ref.read(routerBindingsProvider);
  auto router =
      std::make_shared<AppRouter>(ref.container(), *bindings, ref.read(screenRegistryProvider));
  if (bindings->attach) bindings->attach(ref, *router);
  return router;
});

// Opens an outside link from a screen and answers whether it opened.
using UrlOpener = std::function<QCoro::Task<bool>(QWidget* context, QString link)>;

// Stands in until the links helper is bound; it opens nothing.
QCoro::Task<bool> openUrlUnbound(QWidget* context, QString link);

// The function screens open outside links through, so that it can be replaced.
inline const Provider<UrlOpener> urlOpenerProvider([](Ref&) { return UrlOpener(&openUrlUnbound); });
