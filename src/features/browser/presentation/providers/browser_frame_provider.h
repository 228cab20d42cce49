#pragma once

#include <QString>
#include <optional>

#include "core/di/provider_container.h"
#include "features/browser/domain/browser_frame.h"

// A conversation's newest remote-browser frame, or none.
class BrowserFrameNotifier : public Notifier<std::optional<BrowserFrame>> {
 public:
  void set(std::optional<BrowserFrame> frame) { setState(std::move(frame)); }
};

// Written by the live events (at most twice a second per conversation); it starts empty again
// when the signed-in user changes.
extern const NotifierFamily<BrowserFrameNotifier, QString> browserFrameProvider;

struct EventTargets;

// Lets the live events write each conversation's newest frame.
void registerBrowserFrameEvents(EventTargets& targets);
