/*
 * Reports a tap against its period, then switches on the shortcut's target: a navigator route, the
 * app's page, a sign-in sheet or nothing. The sheet runs as a detached coroutine, so the tap
 * handler returns without waiting for it. Both app openings carry the home shortcut as their
 * entry, reported here for the sheet and passed on to openAppPage() for the page.
 */
#include "features/apps/shortcuts/open_shortcut.h"

#include <QPointer>
#include <QWidget>

#include "core/errors/detach.h"
#include "core/navigation/navigator.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/apps/presentation/providers/home_shortcut_providers.h"
#include "features/apps/shortcuts/home_shortcuts_provider.h"
#include "features/apps/sign_in/browser_sign_in_sheet.h"

namespace {

QCoro::Task<> signInFromShortcut(QPointer<QWidget> context, ProviderContainer* container,
                                 BrowserApp app) {
  if (!context) co_return;
  // The home bar does not wait on the sheet: what it shows follows the saved sign-ins.
  (void)co_await showBrowserSignIn(context, *container, std::move(app));
}

}  // namespace

void openHomeShortcut(QWidget* context, ProviderContainer& container, const ShortcutApp& app,
                      const std::optional<QDateTime>& since) {
  // Without a period start the tap goes unreported, but its target still opens.
  if (since) container.read(shortcutReporterProvider)->tapped(app.id, *since);
  switch (shortcutTargetOf(app)) {
    case ShortcutTarget::trustedPeople:
      container.read(navigatorProvider)->push(QStringLiteral("/connections"));
      return;
    case ShortcutTarget::callSettings:
      container.read(navigatorProvider)->push(QStringLiteral("/calls/settings"));
      return;
    case ShortcutTarget::browserSignIn:
      reportAppOpened(container, app.id, AppEntry::homeShortcut);
      // browserApp is read without a check, so shortcutTargetOf() may answer browserSignIn only
      // for a shortcut that has one.
      detach(signInFromShortcut(context, &container, *app.browserApp), "home shortcut sign-in");
      return;
    case ShortcutTarget::appPage:
      openAppPage(container, *app.toolkit(), AppEntry::homeShortcut);
      return;
    case ShortcutTarget::nothing:
      return;
  }
}
