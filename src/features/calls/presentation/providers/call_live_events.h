#pragma once

struct EventTargets;

// How the live events find the calls' state without creating it: "call.updated" goes to the call
// list and to the call's page while they exist, and a resync reloads the list.
void registerCallEvents(EventTargets& targets);
