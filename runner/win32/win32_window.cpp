/*
 * Creates and runs a native top-level window around one child window. create() registers the
 * shared window class, places the window for its monitor and passes the object through
 * CreateWindowExW, so that windowProc can tie it to the handle and route later messages to
 * handleMessage. Tear-down starts either in destroy() or with WM_DESTROY, and window_ is cleared
 * first so that neither destroys the handle twice. liveWindows counts objects, not handles, and
 * decides when the class is unregistered.
 */
#include "win32_window.h"

#include <dwmapi.h>

#include <cstdint>
#include <optional>

#include "engine_host.h"
#include "portable/window_theme.h"

namespace {

// Not in every SDK's headers yet; Windows 10 20H1 and later read it.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;

constexpr wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kAppsUseLightTheme[] = L"AppsUseLightTheme";

// Every Win32Window alive; the window class goes when the last one does.
int liveWindows = 0;

class WindowClassRegistrar {
 public:
  static WindowClassRegistrar& instance() {
    static WindowClassRegistrar registrar;
    return registrar;
  }

  const wchar_t* className() {
    if (!registered_) {
      WNDCLASSW windowClass{};
      windowClass.style = CS_HREDRAW | CS_VREDRAW;
      windowClass.lpfnWndProc = Win32Window::windowProc;
      windowClass.hInstance = GetModuleHandleW(nullptr);
      windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kAppIconId));
      windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      windowClass.lpszClassName = kWindowClassName;
      // A failure shows up as CreateWindowExW failing.
      RegisterClassW(&windowClass);
      registered_ = true;
    }
    return kWindowClassName;
  }

  void unregister() {
    // While a window of the class is still being torn down the call fails; the flag stays, so
    // the destruction that follows tries again.
    if (registered_ && UnregisterClassW(kWindowClassName, nullptr)) registered_ = false;
  }

 private:
  bool registered_ = false;
};

// Lets Windows scale the title bar and borders with the monitor's DPI on systems that need
// asking (the per-monitor manifest setting does it on later ones).
void enableNonClientDpiScaling(HWND window) {
  HMODULE user32 = LoadLibraryA("User32.dll");
  if (!user32) return;
  using EnableNonClientDpiScaling = BOOL(WINAPI*)(HWND);
  // Looked up at run time, because a direct import would keep the program from starting where
  // User32.dll lacks the function.
  if (auto enable = reinterpret_cast<EnableNonClientDpiScaling>(
          reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling"))))
    enable(window);
  FreeLibrary(user32);
}

// A missing value, or one that is not a DWORD, gives nullopt, which keeps "not set" apart from a
// stored 0.
std::optional<std::uint32_t> readAppsUseLightTheme() {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightTheme, RRF_RT_REG_DWORD,
                   nullptr, &value, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return value;
}

DarkFrameSetter& darkFrameSetter() {
  static DarkFrameSetter setter = [](HWND window, BOOL dark) {
    DwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode, &dark, sizeof dark);
  };
  return setter;
}

}  // namespace

DarkFrameSetter replaceDarkFrameSetter(DarkFrameSetter setter) {
  std::swap(darkFrameSetter(), setter);
  return setter;
}

void applyWindowTheme(HWND window) {
  if (const auto dark = darkFrameFor(readAppsUseLightTheme())) darkFrameSetter()(window, *dark);
}

Win32Window::Win32Window(EngineHost& engine) : engine_(engine) { ++liveWindows; }

Win32Window::~Win32Window() {
  // The count drops first, so that destroy() sees 0 for the last object and unregisters the class.
  // Virtual calls made from here reach this class's own onDestroyed and handleMessage, as the
  // derived part is already gone.
  --liveWindows;
  destroy();
}

bool Win32Window::create(const std::wstring& title, WindowPoint origin, WindowSize size) {
  destroy();
  const wchar_t* className = WindowClassRegistrar::instance().className();

  const HMONITOR monitor = MonitorFromPoint(POINT{origin.x, origin.y}, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  // Stays empty when the monitor cannot be queried; the rectangle is then computed from origin,
  // size and DPI alone.
  std::optional<WorkArea> workArea;
  if (GetMonitorInfoW(monitor, &info))
    workArea = WorkArea{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
  const WindowRect rect = computeWindowRect(origin, size, engine_.monitorDpi(monitor), workArea);

  HWND window =
      CreateWindowExW(0, className, title.c_str(), WS_OVERLAPPEDWINDOW, rect.x, rect.y, rect.width,
                      rect.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (!window) return false;
  applyWindowTheme(window);
  // windowProc has already set window_ during CreateWindowExW, so onCreated can use handle().
  return onCreated();
}

// Works with no window too. DestroyWindow sends WM_DESTROY before it returns, and handleMessage
// then calls destroy() again: window_ is null by then, but onDestroyed runs a second time, so
// overrides must allow for that. For the last object the inner call cannot unregister the class
// yet, and the outer one tries again.
void Win32Window::destroy() {
  onDestroyed();
  content_ = nullptr;
  if (window_) {
    HWND window = window_;
    window_ = nullptr;
    DestroyWindow(window);
  }
  if (liveWindows == 0) WindowClassRegistrar::instance().unregister();
}

// Call this after create(): with window_ null, SetParent would make the content a child of the
// desktop.
void Win32Window::setContent(HWND content) {
  content_ = content;
  SetParent(content, window_);
  const RECT area = clientArea();
  MoveWindow(content, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
  SetFocus(content);
}

RECT Win32Window::clientArea() const {
  RECT area{};
  GetClientRect(window_, &area);
  return area;
}

bool Win32Window::show() { return ShowWindow(window_, SW_SHOWNORMAL); }

LRESULT CALLBACK Win32Window::windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    // The creation parameter is the this pointer from create(). Kept in the window's user data, it
    // lets every later message find its object.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    enableNonClientDpiScaling(window);
    self->window_ = window;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  // Messages before WM_NCCREATE (WM_GETMINMAXINFO comes first) find no object yet.
  if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
    return self->handleMessage(window, message, wparam, lparam);
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      window_ = nullptr;
      destroy();
      if (quitOnClose_) PostQuitMessage(0);
      return 0;
    case WM_DPICHANGED: {
      // Windows suggests a rectangle already scaled for the new DPI. A change of size brings
      // WM_SIZE, which refits the content.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      if (content_) {
        const RECT area = clientArea();
        MoveWindow(content_, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   TRUE);
      }
      return 0;
    case WM_ACTIVATE:
      if (content_) SetFocus(content_);
      return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
      applyWindowTheme(window);
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}
