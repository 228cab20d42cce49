/*
 * Restores a minimised widget, then raises and activates it. The QPointer turns null when the
 * widget is destroyed, making later calls no-ops.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/platform/window_focus.h"

// Raises and activates the main window.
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
