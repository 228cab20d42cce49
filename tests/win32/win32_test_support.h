#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Runs this thread's messages until `done` holds or `timeoutMs` passes; whether it held. Waits
// for the next message in between, never for a fixed time.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000);

// Counts the times a runner window is shown (WM_SHOWWINDOW on a window of the runner's class)
// on this thread while it lives, and calls `onShow` at that moment.
class ShowWatcher {
 public:
  explicit ShowWatcher(std::function<void()> onShow = nullptr);
  ~ShowWatcher();
  int shows() const { return shows_; }

 private:
  static LRESULT CALLBACK hook(int code, WPARAM wparam, LPARAM lparam);
  HHOOK hook_ = nullptr;
  int shows_ = 0;
  std::function<void()> onShow_;
};

// The current user's "AppsUseLightTheme" value, put back as it was when this goes.
class AppsUseLightThemeValue {
 public:
  AppsUseLightThemeValue();
  ~AppsUseLightThemeValue();
  void setNumber(DWORD value);
  void setText(const wchar_t* value);
  void remove();

 private:
  std::optional<DWORD> savedType_;
  std::vector<BYTE> savedData_;
};

// The window's rectangle and its child's, in the window's client coordinates.
RECT childRectInParent(HWND child);
bool operator==(const RECT& a, const RECT& b);
inline void PrintTo(const RECT& r, std::ostream* out) {
  *out << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
}

// The folder of the running test program, where brivo.exe is built too.
std::wstring programFolder();
