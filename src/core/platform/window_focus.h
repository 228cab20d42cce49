#pragma once

#include <memory>

#include "core/di/provider.h"

// Brings the application's window to the front (after the browser sign-in, say).
class WindowFocus {
 public:
  virtual ~WindowFocus() = default;
  virtual void bringToFront() = 0;
};

// Start-up binds the main window's; the default does nothing.
extern const Provider<WindowFocus> windowFocusProvider;
