#pragma once

class LiveEvents;

// "foryou.updated" and every resync fetch the deck again while it exists; "foryou.invites" counts
// the meeting invites again, and fetches the deck when it shows pills, which carry the invites.
void registerForYouEvents(LiveEvents& events);
