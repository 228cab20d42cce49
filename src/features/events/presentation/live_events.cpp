/*
 * Provides one empty registry, which each dispatcher shares as const.
 */
#include "features/events/presentation/live_events.h"

const Provider<LiveEvents> liveEventsProvider([](Ref&) { return std::make_shared<LiveEvents>(); });
