#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>

#include "app/router/app_router.h"
#include "core/di/provider_container.h"

// Where a link is opened from (a screen); declared with the links helper.
class LinkContext;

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
using UrlOpener =
    std::function<QCoro::Task<bool>(std::shared_ptr<LinkContext> context, QString link)>;

// Stands in until the links helper's openExternalUrl is bound; it opens nothing.
QCoro::Task<bool> openUrlUnbound(std::shared_ptr<LinkContext> context, QString link);

// The function screens open outside links through, so that it can be replaced.
inline const Provider<UrlOpener> urlOpenerProvider([](Ref&) { return UrlOpener(&openUrlUnbound); });
