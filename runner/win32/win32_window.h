#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "portable/window_geometry.h"

class EngineHost;

inline constexpr wchar_t kWindowClassName[] = L"RUNNER_WIN32_WINDOW";
inline constexpr int kAppIconId = 101;

// A top-level window placed for its monitor's DPI inside the work area, with a frame that
// follows the desktop's light or dark setting and one child window filling its client area.
class Win32Window {
 public:
  explicit Win32Window(EngineHost& engine);
  virtual ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Creates the window, hidden, at origin with size (logical units); true when it exists and
  // onCreated accepted it.
  bool create(const std::wstring& title, WindowPoint origin, WindowSize size);
  void destroy();
  void setContent(HWND content);
  RECT clientArea() const;
  // Shows the window; whether it was visible before.
  bool show();
  void setQuitOnClose(bool quitOnClose) { quitOnClose_ = quitOnClose; }

  HWND handle() const { return window_; }
  HWND content() const { return content_; }

  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 protected:
  virtual LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // False when the new window may not stay.
  virtual bool onCreated() { return true; }
  virtual void onDestroyed() {}

 private:
  EngineHost& engine_;
  bool quitOnClose_ = false;
  HWND window_ = nullptr;
  HWND content_ = nullptr;
};

// Gives the window frame the desktop's light or dark look; leaves it alone when the setting
// cannot be read.
void applyWindowTheme(HWND window);

// How the dark-frame attribute reaches a window. Tests put their own in to watch it (wine's
// window manager accepts the attribute and draws nothing); returns the one it replaced.
using DarkFrameSetter = std::function<void(HWND window, BOOL dark)>;
DarkFrameSetter replaceDarkFrameSetter(DarkFrameSetter setter);
