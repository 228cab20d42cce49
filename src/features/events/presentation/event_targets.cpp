/*
 * Provides an EventTargets whose entries are all empty at first.
 */
#include "features/events/presentation/event_targets.h"

const Provider<EventTargets> eventTargetsProvider([](Ref&) { return EventTargets{}; });
