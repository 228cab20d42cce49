#pragma once

class LiveEvents;

// The conversation list and the open threads follow the live events while they exist; after a
// gap in the stream they reload, and so do the open conversation's browser task and workspace.
void registerConversationEvents(LiveEvents& events);
