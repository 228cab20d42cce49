/*
 * Implements the engine interfaces with a child window that shows one plain colour, and records
 * what the runner asks for. The host makes a controller, which makes the engine and the view; both
 * keep references into the host, so the host must outlive them. A forced redraw fills an
 * off-screen bitmap and posts a message to the view. viewProc passes that message back to the
 * controller, which counts the frame and runs the callbacks, while WM_PAINT only copies the bitmap
 * to the screen.
 */
#include "stub_engine.h"

#include <shellscalingapi.h>

#include <algorithm>
#include <utility>

namespace {

constexpr wchar_t kViewClassName[] = L"BRIVO_STUB_VIEW";
// Posted by a redraw: the frame has been drawn into the view's bitmap.
constexpr UINT kFramePresented = WM_APP + 1;
constexpr COLORREF kPageColour = RGB(0xF8, 0xF3, 0xE6);

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

const wchar_t* viewClass() {
  // The static initialiser registers the window class once per process, however many views are
  // made.
  static const bool registered = [] {
    WNDCLASSW viewClass{};
    viewClass.lpfnWndProc = viewProc;
    viewClass.hInstance = GetModuleHandleW(nullptr);
    viewClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    viewClass.lpszClassName = kViewClassName;
    return RegisterClassW(&viewClass) != 0;
  }();
  (void)registered;
  return kViewClassName;
}

}  // namespace

class StubEngine final : public Engine {
 public:
  explicit StubEngine(StubEngineRecord& record) : record_(record) {}

  void reloadSystemFonts() override { ++record_.fontReloads; }
  void setNextFrameCallback(std::function<void()> callback) override {
    nextFrame_ = std::move(callback);
  }
  void registerPlugin(std::string_view name) override { record_.plugins.emplace_back(name); }

  // Taking the callback also clears it, so it runs for one frame and not for later ones.
  std::function<void()> takeNextFrameCallback() { return std::exchange(nextFrame_, nullptr); }

 private:
  StubEngineRecord& record_;
  std::function<void()> nextFrame_;
};

class StubViewController final : public EngineViewController {
 public:
  StubViewController(StubEngineHost& host, int width, int height) : host_(host) {
    ++host_.record_.viewControllers;
    // These early returns leave the engine or the view null, which is how the window learns that
    // the start failed.
    if (host_.options_.noEngine) return;
    engine_ = std::make_unique<StubEngine>(host_.record_);
    if (host_.options_.noView) return;
    // Made under the message-only parent: a child needs a parent, and the runner gives it its
    // real one.
    view_ =
        CreateWindowExW(WS_EX_NOPARENTNOTIFY, viewClass(), L"", WS_CHILD | WS_VISIBLE, 0, 0, width,
                        height, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Links the window to this object for viewProc. Messages sent during CreateWindowExW come
    // before the link and get default handling.
    if (view_) SetWindowLongPtrW(view_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }

  ~StubViewController() override {
    if (view_) {
      // Unlinked first, so messages sent while the window is being destroyed do not reach this
      // object.
      SetWindowLongPtrW(view_, GWLP_USERDATA, 0);
      DestroyWindow(view_);
    }
    if (frame_) DeleteObject(frame_);
  }

  Engine* engine() override { return engine_.get(); }
  HWND viewWindow() override { return view_; }

  std::optional<LRESULT> handleTopLevelWindowMessage(HWND, UINT message, WPARAM, LPARAM) override {
    // An empty claimedMessage compares unequal to any message, so by default nothing is claimed.
    if (message != host_.options_.claimedMessage) return std::nullopt;
    ++host_.record_.claimedMessages;
    return host_.options_.claimedResult;
  }

  // Draws the frame into the view's own bitmap and presents it. A hidden window gets no
  // WM_PAINT, so presenting cannot wait for one: the frame counts as shown once drawn.
  void forceRedraw() override {
    if (!view_) return;
    render();
    InvalidateRect(view_, nullptr, FALSE);
    PostMessageW(view_, kFramePresented, 0, 0);
  }

  void paint() {
    // WM_PAINT can arrive before the first forced redraw, when there is no bitmap to copy yet.
    if (!frame_) render();
    PAINTSTRUCT paint;
    HDC target = BeginPaint(view_, &paint);
    HDC source = CreateCompatibleDC(target);
    HGDIOBJ previous = SelectObject(source, frame_);
    BitBlt(target, 0, 0, frameSize_.cx, frameSize_.cy, source, 0, 0, SRCCOPY);
    SelectObject(source, previous);
    DeleteDC(source);
    EndPaint(view_, &paint);
  }

  // The callbacks run last: a test's hook may close the window, which destroys this object.
  void framePresented() {
    ++host_.record_.frames;
    // The hook is copied and the top-level window looked up before any callback runs, so what
    // follows the callback uses only locals. From the second frame on presented_ is true and the
    // hook stays empty.
    auto afterFirstFrame = presented_ ? nullptr : host_.options_.afterFirstFrame;
    presented_ = true;
    HWND topLevel = GetAncestor(view_, GA_ROOT);
    if (auto callback = engine_->takeNextFrameCallback()) callback();
    if (afterFirstFrame) afterFirstFrame(topLevel);
  }

 private:
  void render() {
    RECT area{};
    GetClientRect(view_, &area);
    // A view with an empty side still gets a real bitmap: a client area of 0 x 40 gives 1 x 40.
    const SIZE size{std::max(1L, area.right), std::max(1L, area.bottom)};
    HDC screen = GetDC(nullptr);
    // The bitmap is kept between redraws and replaced only when the size changes.
    if (!frame_ || size.cx != frameSize_.cx || size.cy != frameSize_.cy) {
      if (frame_) DeleteObject(frame_);
      frame_ = CreateCompatibleBitmap(screen, size.cx, size.cy);
      frameSize_ = size;
    }
    HDC target = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(target, frame_);
    HBRUSH page = CreateSolidBrush(kPageColour);
    const RECT whole{0, 0, size.cx, size.cy};
    FillRect(target, &whole, page);
    DeleteObject(page);
    // The bitmap must leave this context before paint can select it into another, as GDI allows
    // one context at a time.
    SelectObject(target, previous);
    DeleteDC(target);
    ReleaseDC(nullptr, screen);
  }

  StubEngineHost& host_;
  std::unique_ptr<StubEngine> engine_;
  HWND view_ = nullptr;
  HBITMAP frame_ = nullptr;
  SIZE frameSize_{};
  bool presented_ = false;
};

namespace {

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null before the constructor stores the pointer and after the destructor clears it; such
  // messages take the default path.
  auto* view = reinterpret_cast<StubViewController*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (view && message == WM_PAINT) {
    view->paint();
    return 0;
  }
  if (view && message == kFramePresented) {
    view->framePresented();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

std::unique_ptr<EngineViewController> StubEngineHost::createViewController(
    int width, int height, const EngineProject& project) {
  // Each new controller overwrites the recorded arguments, while the count of controllers goes on
  // rising.
  record_.arguments = project.entryPointArguments;
  return std::make_unique<StubViewController>(*this, width, height);
}

UINT StubEngineHost::monitorDpi(HMONITOR monitor) {
  if (options_.dpi) return *options_.dpi;
  UINT dpiX = 0;
  UINT dpiY = 0;
  // A failed query or a zero result falls back to 96, which means scale 1.
  if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) || dpiX == 0) return 96;
  return dpiX;
}
