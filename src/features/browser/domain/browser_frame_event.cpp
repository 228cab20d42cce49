/*
 * Pairs the frame in an event's data with its conversation id, or yields nothing without that id.
 */
#include "features/browser/domain/browser_frame_event.h"

namespace {

std::optional<FrameArrived> readFrame(const AppEvent& event) {
  if (!event.conversationId) return std::nullopt;
  return FrameArrived{*event.conversationId, BrowserFrame::fromJson(event.data)};
}

}  // namespace

const LiveEvent<FrameArrived> browserFrameEvent{"browser.frame", &readFrame};
