#pragma once

#include <memory>

#include "engine_host.h"
#include "win32_window.h"

// The main window: the engine's view fills it, and it is shown once the engine has drawn its
// first frame, so it never appears blank.
class EngineWindow : public Win32Window {
 public:
  EngineWindow(EngineHost& engine, const EngineProject& project);
  ~EngineWindow() override;

 protected:
  LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  bool onCreated() override;
  void onDestroyed() override;

 private:
  EngineHost& engine_;
  EngineProject project_;
  std::unique_ptr<EngineViewController> viewController_;
};

// Registers the native plug-ins with the engine in their fixed order.
void registerNativePlugins(Engine& engine);
