#pragma once

class LiveEvents;

// "call.updated" goes to the call list and to the call's page while they exist; a resync reloads
// the list.
void registerCallEvents(LiveEvents& events);
