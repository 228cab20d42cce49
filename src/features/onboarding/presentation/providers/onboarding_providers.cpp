#include "features/onboarding/presentation/providers/onboarding_providers.h"

#include "core/auth/account_cleanup.h"
#include "core/di/core_providers.h"
#include "core/network/network_providers.h"
#include "features/auth/presentation/providers/auth_providers.h"

namespace {

// A free coroutine rather than a capturing lambda: the client must outlive the function object
// that started the request.
QCoro::Task<> postHelpMemory(std::shared_ptr<ApiClient> api, QStringList labels) {
  if (labels.isEmpty()) co_return;
  // Straight to the service: the memories list on screen is the settings' own business.
  Json body = Json::object();
  body["text"] = toStd(helpMemoryText(labels));
  co_await api->postJson(QStringLiteral("/v1/memories"), std::move(body));
}
}  // namespace

OnboardedNotifier::OnboardedNotifier(Ref& ref)
    : Notifier<bool>(true), ref_(ref), uid_(ref.watchState(currentUidProvider)) {
  // No store bound: nothing to read the flag from.
  const auto store = ref.tryWatch(sharedPreferencesProvider);
  if (uid_ && store) setState(store->getBool(keyFor(*uid_)).value_or(false));
}

QCoro::Task<> OnboardedNotifier::complete() {
  setState(true);
  const auto uid = uid_;
  if (!uid || !ref_.mounted()) co_return;
  if (const auto store = ref_.tryRead(sharedPreferencesProvider))
    store->setBool(keyFor(*uid), true);
}

const NotifierProvider<OnboardedNotifier> onboardedProvider([](Ref& ref) {
  return std::make_shared<OnboardedNotifier>(ref);
});

QString helpMemoryText(const QStringList& labels) {
  return QStringLiteral("Wants help most with: ") + labels.join(QStringLiteral(", ")) +
         QStringLiteral(".");
}

const Provider<SaveHelpAreas> saveHelpAreasProvider([](Ref& ref) {
  std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
  return SaveHelpAreas(
      [api](QStringList labels) { return postHelpMemory(api, std::move(labels)); });
});

namespace {

QCoro::Task<> forgetOnboarded(std::shared_ptr<PreferenceStore> store, QString userId,
                              bool deleted) {
  if (deleted) store->remove(OnboardedNotifier::keyFor(userId));
  co_return;
}

}  // namespace

void registerOnboardingCleanup(AccountCleanup& cleanup) {
  cleanup.onForget([](std::shared_ptr<PreferenceStore> store, QString userId, bool deleted) {
    return forgetOnboarded(std::move(store), std::move(userId), deleted);
  });
}
