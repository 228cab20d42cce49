/*
 * Defines the interface for bringing the window forward, a widget implementation, and a provider
 * for it.
 */
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "core/di/provider_container.h"

// Brings the application's window to the front (after the browser sign-in, say).
class WindowFocus {
 public:
  virtual ~WindowFocus() = default;
  virtual void bringToFront() = 0;
};

class QtWindowFocus final : public WindowFocus {
 public:
  explicit QtWindowFocus(QWidget* window) : window_(window) {}
  void bringToFront() override {
    if (!window_) return;
    if (window_->isMinimized()) window_->showNormal();
    window_->raise();
    window_->activateWindow();
  }

 private:
  QPointer<QWidget> window_;
};

inline const Provider<WindowFocus> windowFocusProvider([](Ref&) -> std::shared_ptr<WindowFocus> {
  // The default has no widget, so bringToFront returns at once; a real window takes effect only
  // where this provider is overridden.
  return std::make_shared<QtWindowFocus>(nullptr);
});
