#include "features/onboarding/presentation/providers/onboarding_providers.h"

#include "core/utils/core_providers.h"
#include "features/auth/presentation/providers/auth_providers.h"

namespace {
std::shared_ptr<PreferenceStore> storeOrNull(Ref& ref, bool watch) {
  try {
    return watch ? ref.watch(sharedPreferencesProvider) : ref.read(sharedPreferencesProvider);
  } catch (const std::logic_error&) {
    return nullptr;  // no store bound: nothing to read the flag from
  }
}
}  // namespace

OnboardedNotifier::OnboardedNotifier(Ref& ref)
    : Notifier<bool>(true), ref_(ref), uid_(ref.watchState(currentUidProvider)) {
  const auto store = storeOrNull(ref, true);
  if (uid_ && store) setState(store->getBool(keyFor(*uid_)).value_or(false));
}

QCoro::Task<> OnboardedNotifier::complete() {
  setState(true);
  const auto uid = uid_;
  if (!uid || !ref_.mounted()) co_return;
  if (const auto store = storeOrNull(ref_, false)) store->setBool(keyFor(*uid), true);
}

const NotifierProvider<OnboardedNotifier> onboardedProvider([](Ref& ref) {
  return std::make_shared<OnboardedNotifier>(ref);
});
