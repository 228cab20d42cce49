/*
 * Supplies the router with functions that reach into the container: inputs takes a snapshot of the
 * sign-in state for redirects, and attach refreshes the router when the session or account access
 * changes, so that a new snapshot can be used.
 */
#include "app/startup/router_bindings.h"

#include "app/shell/app_shell.h"
#include "core/analytics/screen_views.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/auth/presentation/screens/auth_screens.h"
#include "features/invite/data/pending_invite.h"
#include "features/onboarding/presentation/providers/onboarding_providers.h"
#include "features/onboarding/presentation/screens/onboarding_screen.h"

RouterBindings appRouterBindings() {
  RouterBindings bindings;
  bindings.inputs = [](ProviderContainer& container) {
    RedirectInputs inputs;
    inputs.signedIn = container.readState(authSessionProvider).has_value();
    // Signed out, the remaining fields keep their defaults and the account providers are not read.
    if (!inputs.signedIn) return inputs;
    const auto access = container.readState(accountAccessProvider);
    // Loading and a known access can go together: a reload over a held value sets both.
    inputs.accessLoading = access.isLoading();
    // An access held from before a reload (or a failed one) still decides.
    if (const auto* held = access.valueOrNull())
      inputs.access = held->heldBack() ? AccessValue::heldBack : AccessValue::active;
    inputs.onboarded = container.readState(onboardedProvider);
    return inputs;
  };
  bindings.saveInvite = [](ProviderContainer& container, const QString& code) {
    // Uses tryRead, so the save has to cope with preferences that aren't available.
    detach(PendingInvite::save(container.tryRead(sharedPreferencesProvider), code),
           "invite keeping");
  };
  bindings.attach = [](Ref& ref, AppRouter& router) {
    ref.listen(authSessionProvider, [&router](const auto&) { router.refresh(); });
    ref.listen(accountAccessProvider, [&router](const auto&) { router.refresh(); });
    auto observer = ref.read(screenViewObserverProvider);
    // The lambda keeps its own copy of observer, and the connection ends with the router.
    QObject::connect(&router, &AppRouter::screenViewed, &router,
                     [observer](const QString& name) { observer->pageViewed(name); });
  };
  bindings.shell = &makeAppShell;
  return bindings;
}
