#include "features/apps/shortcuts/shortcut_inputs.h"

#include "features/calls/presentation/providers/forward_providers.h"

// The trusted people are not served to this room yet: they settle at once without a value, so
// "trusted_people" counts as linked and never shows, rather than holding the pair as if loading.
KnownFlag trustedPeopleKnown(Ref&) { return {}; }

KnownFlag callAssistantKnown(Ref& ref) {
  const AsyncValue<ForwardSetup> setup = ref.watchState(forwardSetupProvider);
  if (setup.isLoading()) return {true, std::nullopt};
  if (const ForwardSetup* known = setup.valueOrNull()) return {false, known->phone.has_value()};
  return {};
}
