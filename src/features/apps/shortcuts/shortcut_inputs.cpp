#include "features/apps/shortcuts/shortcut_inputs.h"

// Neither the trusted people nor the call forwarding set-up is served to this room yet: both
// settle at once without a value, so "trusted_people" and "call_assistant" count as linked and
// never show, rather than holding the pair as if they were loading.
KnownFlag trustedPeopleKnown(Ref&) { return {}; }

KnownFlag callAssistantKnown(Ref&) { return {}; }
