#include "features/apps/shortcuts/home_shortcuts_provider.h"

#include <algorithm>

#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/platform/app_lifecycle.h"
#include "features/apps/data/shortcut_rotation_store.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/apps/presentation/providers/home_shortcut_providers.h"
#include "features/apps/shortcuts/shortcut_inputs.h"
#include "features/apps/sign_in/browser_sign_in.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/settings/presentation/providers/settings_lists.h"

HomeShortcutsNotifier::HomeShortcutsNotifier(Ref& ref) : ref_(ref) { compute(); }

const NotifierProvider<HomeShortcutsNotifier> homeShortcutsProvider([](Ref& ref) {
  return std::make_shared<HomeShortcutsNotifier>(ref);
});

void HomeShortcutsNotifier::compute() {
  const std::optional<QString> uid = ref_.watchState(currentUidProvider);
  if (!uid) return;
  const auto store = ref_.watch(shortcutRotationStoreProvider);
  const auto reporter = ref_.watch(shortcutReporterProvider);
  const AsyncValue<QList<ConnectedApp>> apps = ref_.watchState(appsProvider);
  const AsyncValue<QList<SavedSession>> sessions = ref_.watchState(savedSessionsProvider);
  const AsyncValue<QStringList> order = ref_.watchState(connectorOrderProvider);
  const KnownFlag people = trustedPeopleKnown(ref_);
  const KnownFlag forwarding = callAssistantKnown(ref_);
  const std::optional<ShortcutRotation> stored = store->read(*uid);
  if (!apps.hasValue() || apps.isLoading() || sessions.isLoading() || people.loading ||
      forwarding.loading || !order.hasValue()) {
    setState(shortcutsOf(stored));
    return;
  }

  const auto clock = ref_.read(clockProvider);
  const QDateTime now = clock->now();
  ShortcutInputs inputs;
  inputs.apps = *apps.valueOrNull();
  inputs.hasTrustedPeople = people.value;
  inputs.callAssistantSetUp = forwarding.value;
  inputs.order = *order.valueOrNull();
  // Saved sign-ins the service switched off say nothing of what is linked.
  if (const QList<SavedSession>* saved = sessions.valueOrNull();
      saved && ref_.read(savedSessionsProvider)->enabled()) {
    QList<SavedSignIn> signIns;
    for (const SavedSession& s : *saved) signIns.append(SavedSignIn{s.site});
    inputs.signIns = signIns;
  }
  const ShortcutRotation next =
      rotateShortcuts(stored, now, inputs.order, unlinkedConnectors(inputs));
  if (next != stored && sessions.hasValue()) store->write(*uid, next);

  const auto left = std::max<qint64>(0, now.msecsTo(next.since.addSecs(kShortcutPeriod.count())));
  periodEnd_ = clock->singleShot(Clock::Duration(left), [this] { ref_.invalidateSelf(); });
  if (const auto lifecycle = ref_.read(appLifecycleProvider))
    connect(lifecycle.get(), &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
      if (state == AppLifecycleState::resumed) ref_.invalidateSelf();
    });

  const HomeShortcuts shown = shortcutsOf(next);
  setState(shown);
  if (shown.apps.isEmpty()) return;
  QStringList ids;
  for (const ShortcutApp& app : shown.apps) ids << app.id;
  reporter->shown(ids, next.since);

  ProviderContainer& container = ref_.container();
  for (const ShortcutApp& app : shown.apps) {
    if (!app.browserApp) continue;
    auto wasDone = std::make_shared<bool>(container.readState(browserSignInProvider(app.id)).step ==
                                          SignInStep::done);
    signIns_.push_back(container.listen(
        browserSignInProvider(app.id), [&container, wasDone](const BrowserSignIn& s) {
          const bool done = s.step == SignInStep::done;
          if (done && !*wasDone)
            if (auto* saved = container.existing(savedSessionsProvider))
              detach(saved->refresh(), "saved sign-ins after a shortcut's sign-in");
          *wasDone = done;
        }));
  }
}

ShortcutTarget shortcutTargetOf(const ShortcutApp& app) {
  if (app.id == QLatin1String(ShortcutApp::kTrustedPeople)) return ShortcutTarget::trustedPeople;
  if (app.id == QLatin1String(ShortcutApp::kCallAssistant)) return ShortcutTarget::callSettings;
  if (app.browserApp) return ShortcutTarget::browserSignIn;
  if (app.toolkit()) return ShortcutTarget::appPage;
  return ShortcutTarget::nothing;
}
