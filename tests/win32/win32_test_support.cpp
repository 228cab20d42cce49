/*
 * Gives the window tests a message pump, a watcher that counts how often a runner window is shown,
 * a registry value that is put back afterwards, and helpers for rects and paths. The watcher's
 * hook is a plain function that finds its object through activeWatcher, so one watcher can be in
 * use at a time. AppsUseLightThemeValue saves the user's setting when constructed and restores it
 * when destroyed, so it must enclose any change to it.
 */
#include "win32_test_support.h"

#include "win32_window.h"

namespace {

constexpr wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kAppsUseLightTheme[] = L"AppsUseLightTheme";

ShowWatcher* activeWatcher = nullptr;

bool isRunnerWindow(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return std::wstring(name) == kWindowClassName;
}

}  // namespace

// The condition is tested before each message, so the pump stops as soon as it holds and leaves
// later messages queued. The time limit is looked at when the queue is empty.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (!done()) {
    MSG message;
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
      continue;
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    // Sleeps until a message arrives or the remaining time is over. The check above keeps the
    // subtraction from going below zero.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
  }
  return true;
}

ShowWatcher::ShowWatcher(std::function<void()> onShow) : onShow_(std::move(onShow)) {
  activeWatcher = this;
  // This kind of hook sees sent messages before the window procedure does, so onShow runs before
  // the window has handled the show. It is limited to the current thread.
  hook_ = SetWindowsHookExW(WH_CALLWNDPROC, hook, nullptr, GetCurrentThreadId());
}

ShowWatcher::~ShowWatcher() {
  UnhookWindowsHookEx(hook_);
  activeWatcher = nullptr;
}

LRESULT CALLBACK ShowWatcher::hook(int code, WPARAM wparam, LPARAM lparam) {
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
  // wParam is zero when a window is being hidden, and that is not counted.
  if (code == HC_ACTION && activeWatcher && sent->message == WM_SHOWWINDOW && sent->wParam &&
      isRunnerWindow(sent->hwnd)) {
    ++activeWatcher->shows_;
    if (activeWatcher->onShow_) activeWatcher->onShow_();
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

AppsUseLightThemeValue::AppsUseLightThemeValue() {
  DWORD type = 0;
  DWORD size = 0;
  // The first call asks for the size alone, the second fetches the data. Any type is accepted, so
  // that a value which is not a number can be put back as it was.
  if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightTheme, RRF_RT_ANY, &type,
                   nullptr, &size) != ERROR_SUCCESS)
    return;
  savedData_.resize(size);
  if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightTheme, RRF_RT_ANY, &type,
                   savedData_.data(), &size) == ERROR_SUCCESS) {
    // Set only once the data has been read; without a type the destructor takes it that there was
    // no value and removes the one a test wrote.
    savedType_ = type;
    savedData_.resize(size);
  }
}

AppsUseLightThemeValue::~AppsUseLightThemeValue() {
  if (savedType_)
    RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightTheme, *savedType_,
                    savedData_.data(), static_cast<DWORD>(savedData_.size()));
  else
    remove();
}

void AppsUseLightThemeValue::setNumber(DWORD value) {
  RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightTheme, REG_DWORD, &value,
                  sizeof value);
}

void AppsUseLightThemeValue::setText(const wchar_t* value) {
  // The size is in bytes and includes the terminator: "abc" takes (3 + 1) * 2 = 8.
  RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightTheme, REG_SZ, value,
                  static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
}

void AppsUseLightThemeValue::remove() {
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightTheme);
}

RECT childRectInParent(HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  // A RECT is laid out as two points, so both corners are converted in one call.
  MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b); }

std::wstring programFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  // Keeps the last separator, so a file name can be appended directly: C:\build\tests.exe gives
  // C:\build\.
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}
