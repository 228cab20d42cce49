#include "features/apps/shortcuts/shortcut_inputs.h"

#include "features/calls/presentation/providers/forward_providers.h"
#include "features/connections/presentation/providers/connections_providers.h"

// Linked once the user keeps anyone or anywhere; a list that failed to load says nothing.
KnownFlag trustedPeopleKnown(Ref& ref) {
  const AsyncValue<ConnectionsList> people = ref.watchState(connectionsProvider);
  if (people.isLoading()) return {true, std::nullopt};
  if (const ConnectionsList* known = people.valueOrNull()) return {false, !known->items.isEmpty()};
  return {};
}

KnownFlag callAssistantKnown(Ref& ref) {
  const AsyncValue<ForwardSetup> setup = ref.watchState(forwardSetupProvider);
  if (setup.isLoading()) return {true, std::nullopt};
  if (const ForwardSetup* known = setup.valueOrNull()) return {false, known->phone.has_value()};
  return {};
}
