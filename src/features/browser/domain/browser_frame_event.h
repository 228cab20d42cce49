#pragma once

#include <QString>

#include "features/browser/domain/browser_frame.h"
#include "features/events/domain/live_event.h"

// "browser.frame": a new frame of the conversation the envelope names; without one it goes
// nowhere. Every frame is read as it arrives, also those a throttle later drops.
struct FrameArrived {
  QString conversationId;
  BrowserFrame frame;
};

extern const LiveEvent<FrameArrived> browserFrameEvent;
