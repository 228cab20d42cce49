#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "core/di/provider_container.h"
#include "features/browser/domain/browser_frame.h"

// A conversation's newest remote-browser frame, or none.
class BrowserFrameNotifier : public Notifier<std::optional<BrowserFrame>> {
 public:
  // The live events reach a conversation's frame state at most this often.
  static constexpr std::chrono::milliseconds kFrameInterval{500};

  void set(std::optional<BrowserFrame> frame) { setState(std::move(frame)); }
};

// Written by the live events (at most twice a second per conversation); it starts empty again
// when the signed-in user changes.
extern const NotifierFamily<BrowserFrameNotifier, QString> browserFrameProvider;

class LiveEvents;
// Lets the live events write each conversation's newest frame, creating its frame state.
void registerBrowserFrameEvents(LiveEvents& events);
