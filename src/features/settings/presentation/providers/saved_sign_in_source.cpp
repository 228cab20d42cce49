#include "features/settings/presentation/providers/saved_sign_in_source.h"

#include "core/errors/detach.h"
#include "features/settings/presentation/providers/me_provider.h"
#include "features/settings/presentation/providers/settings_lists.h"

SavedSignInSource::SavedSignInSource(Ref& ref) : ref_(ref) {
  // Listening keeps both loaded (and reloaded for another user) for as long as this lives.
  ref_.listen(savedSessionsProvider, [this](const auto&) { emit changed(); });
  ref_.listen(meProvider, [this](const auto&) { emit changed(); });
}

QList<BrowserApp> SavedSignInSource::browserApps() const { return browserAppTable(); }

std::optional<QString> SavedSignInSource::phoneEnding() const {
  const AsyncValue<AppUser> me = ref_.container().readState(meProvider);
  if (const AppUser* user = me.valueOrNull()) return user->phoneEnding.value_or(QString());
  // A record that could not be read knows no number; only one on its way makes the check wait.
  if (me.hasError()) return QString();
  return std::nullopt;
}

std::optional<QList<SavedSignIn>> SavedSignInSource::savedSignIns() const {
  const auto notifier = ref_.container().read(savedSessionsProvider);
  if (!notifier->enabled()) return std::nullopt;
  const AsyncValue<QList<SavedSession>> state = notifier->state();
  const QList<SavedSession>* sessions = state.valueOrNull();
  if (!sessions) return std::nullopt;
  QList<SavedSignIn> out;
  out.reserve(sessions->size());
  for (const SavedSession& session : *sessions) out.append(SavedSignIn{session.site});
  return out;
}

void SavedSignInSource::refreshSavedSignIns() {
  detach(ref_.container().read(savedSessionsProvider)->refresh(), "saved sign-ins refresh");
}

Binding savedSignInSourceBinding() {
  return bindWith(browserSignInSourceProvider,
                  [](Ref& ref) { return std::make_shared<SavedSignInSource>(ref); });
}
