/*
 * Drives real windows over a stub engine and checks when they show, how the engine's view follows
 * them and which messages reach the engine. Sent messages and SetWindowPos take effect before the
 * call returns, so their results are checked at once; waiting for the first frame needs pumpUntil.
 * Each test declares the engine before its windows, so that the engine outlives them, and reads
 * what happened from the engine's record.
 */
#include "engine_window.h"

#include <gtest/gtest.h>

#include "portable/window_geometry.h"
#include "stub_engine.h"
#include "win32_test_support.h"

namespace {

// A scale of 144 / 96 = 1.5, so that scaled and unscaled sizes differ.
constexpr UINT kStubDpi = 144;

EngineProject testProject() { return EngineProject::fromDataFolder(L"data"); }

// Sends a font change to itself before the engine exists, as a font installed during start-up
// would.
class FontChangeDuringCreation : public EngineWindow {
 public:
  using EngineWindow::EngineWindow;

 protected:
  // The message is sent before the base class does its part of the creation, and SendMessageW
  // returns only once the window has handled it.
  bool onCreated() override {
    SendMessageW(handle(), WM_FONTCHANGE, 0, 0);
    return EngineWindow::onCreated();
  }
};

bool visible(const Win32Window& window) { return IsWindowVisible(window.handle()); }

}  // namespace

TEST(EngineWindow, StaysHiddenUntilTheFirstFrameThenShowsOnce) {
  StubEngineHost engine({.dpi = kStubDpi});
  // Stays -1 if the window is never shown. The watcher copies the frame count at the moment of
  // showing, which proves the order of the two events and not just that both took place.
  int framesWhenShown = -1;
  ShowWatcher watcher([&] { framesWhenShown = engine.record().frames; });
  EngineWindow window(engine, testProject());

  ASSERT_TRUE(window.create(L"Brivo", kWindowOrigin, kWindowSize));
  // No messages have been pumped since create, so this is the state in which create leaves the
  // window.
  EXPECT_FALSE(visible(window));
  EXPECT_EQ(watcher.shows(), 0);

  ASSERT_TRUE(pumpUntil([&] { return visible(window); }));
  EXPECT_EQ(framesWhenShown, 1);
  // The condition never holds, so this pumps for the full 100 ms and gives a second show the time
  // to turn up. The false it returns is expected and ignored.
  pumpUntil([] { return false; }, 100);
  EXPECT_EQ(watcher.shows(), 1);
}

TEST(EngineWindow, OpensAtTheScaledRectInTheRealWorkArea) {
  StubEngineHost engine({.dpi = kStubDpi});
  EngineWindow window(engine, testProject());
  ASSERT_TRUE(window.create(L"Brivo", kWindowOrigin, kWindowSize));

  MONITORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONEAREST), &info));
  // The expected rect comes from computeWindowRect itself, fed with the monitor's current work
  // area. The test therefore checks what the window passes to it and does with the result, not the
  // arithmetic.
  const WindowRect expected = computeWindowRect(
      kWindowOrigin, kWindowSize, kStubDpi,
      WorkArea{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom});
  RECT actual{};
  GetWindowRect(window.handle(), &actual);
  EXPECT_EQ(actual, (RECT{expected.x, expected.y, expected.x + expected.width,
                          expected.y + expected.height}));
}

TEST(EngineWindow, TheViewFillsTheClientAreaAndFollowsItsSize) {
  StubEngineHost engine({.dpi = kStubDpi});
  EngineWindow window(engine, testProject());
  ASSERT_TRUE(window.create(L"Brivo", kWindowOrigin, kWindowSize));
  HWND view = window.content();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(GetParent(view), window.handle());
  EXPECT_EQ(childRectInParent(view), window.clientArea());

  SetWindowPos(window.handle(), nullptr, 0, 0, 640, 500, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(childRectInParent(view), window.clientArea());
  // 640 is the outer width including the frame, so a client area as wide as that would mean the
  // wrong rect was measured.
  EXPECT_LT(window.clientArea().right, 640);
}

TEST(EngineWindow, ActivationPutsTheFocusInTheView) {
  StubEngineHost engine({.dpi = kStubDpi});
  EngineWindow window(engine, testProject());
  ASSERT_TRUE(window.create(L"Brivo", kWindowOrigin, kWindowSize));
  ASSERT_TRUE(pumpUntil([&] { return visible(window); }));

  // The focus is first taken to the window itself; otherwise it might already be in the view and
  // the last check would prove nothing.
  SetFocus(window.handle());
  ASSERT_EQ(GetFocus(), window.handle());
  SendMessageW(window.handle(), WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(GetFocus(), window.content());
}

TEST(EngineWindow, MovesToTheRectSuggestedOnADpiChange) {
  StubEngineHost engine({.dpi = kStubDpi});
  EngineWindow window(engine, testProject());
  ASSERT_TRUE(window.create(L"Brivo", kWindowOrigin, kWindowSize));

  // A RECT holds edges, not sizes: 960 by 800 at (40, 30) ends at 1000 and 830.
  RECT suggested{40, 30, 40 + 960, 30 + 800};
  EXPECT_EQ(SendMessageW(window.handle(), WM_DPICHANGED, MAKEWPARAM(192, 192),
                         reinterpret_cast<LPARAM>(&suggested)),
            0);
  RECT actual{};
  GetWindowRect(window.handle(), &actual);
  EXPECT_EQ(actual, suggested);
  EXPECT_EQ(childRectInParent(window.content()), window.clientArea());
}

TEST(EngineWindow, AMessageTheEngineClaimsSkipsTheWindowsOwnHandling) {
  // The stub claims WM_SIZE, the message on which the view would otherwise be fitted to the client
  // area.
  StubEngineHost engine({.claimedMessage = WM_SIZE, .claimedResult = 7, .dpi = kStubDpi});
  EngineWindow window(engine, testProject());
  ASSERT_TRUE(window.create(L"Brivo", kWindowOrigin, kWindowSize));
  const RECT before = childRectInParent(window.content());

  SetWindowPos(window.handle(), nullptr, 0, 0, 640, 500, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_GE(engine.record().claimedMessages, 1);
  // The window has been resized, but the view keeps its earlier rect because the window's own
  // handling was skipped.
  EXPECT_EQ(childRectInParent(window.content()), before);
  // The result chosen by the engine goes back to the sender unchanged.
  EXPECT_EQ(SendMessageW(window.handle(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(10, 10)), 7);
}

TEST(EngineWindow, ReloadsFontsOnAFontChangeOnlyOnceTheEngineRuns) {
  StubEngineHost engine({.dpi = kStubDpi});
  FontChangeDuringCreation window(engine, testProject());
  ASSERT_TRUE(window.create(L"Brivo", kWindowOrigin, kWindowSize));
  // The font change sent during creation was handled without a reload; the same message sent
  // afterwards counts once.
  EXPECT_EQ(engine.record().fontReloads, 0);

  SendMessageW(window.handle(), WM_FONTCHANGE, 0, 0);
  EXPECT_EQ(engine.record().fontReloads, 1);
}

TEST(EngineWindow, ClosingPostsQuitOnlyWhenAskedTo) {
  StubEngineHost engine({.dpi = kStubDpi});
  MSG quit;
  for (const bool quitOnClose : {false, true}) {
    SCOPED_TRACE(quitOnClose ? "quit on close" : "no quit on close");
    EngineWindow window(engine, testProject());
    ASSERT_TRUE(window.create(L"Brivo", kWindowOrigin, kWindowSize));
    window.setQuitOnClose(quitOnClose);
    // Destroying the window from outside must also clear the handles that the object keeps, since
    // the object itself lives on to the end of the loop body.
    DestroyWindow(window.handle());
    EXPECT_EQ(window.handle(), nullptr);
    EXPECT_EQ(window.content(), nullptr);
    // PM_REMOVE takes the quit message out of the thread's queue, where it would otherwise remain
    // for the tests that follow.
    ASSERT_EQ(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE), quitOnClose);
    if (quitOnClose) {
      EXPECT_EQ(quit.wParam, 0u);
    }
  }
}

// The registration of the class follows the window objects, not their system windows: it has to
// outlast a destroyed handle and end with the last object.
TEST(Win32Window, TheClassGoesWithTheLastWindowObjectAndComesBackOnTheNextCreate) {
  StubEngineHost engine({.dpi = kStubDpi});
  WNDCLASSEXW found{};
  found.cbSize = sizeof found;
  // Asks the system by class name, so the answer does not rest on any bookkeeping of the window
  // class.
  const auto registered = [&] {
    return GetClassInfoExW(GetModuleHandleW(nullptr), kWindowClassName, &found) != 0;
  };

  auto first = std::make_unique<Win32Window>(engine);
  auto second = std::make_unique<Win32Window>(engine);
  ASSERT_TRUE(first->create(L"one", kWindowOrigin, kWindowSize));
  ASSERT_TRUE(second->create(L"two", kWindowOrigin, kWindowSize));
  EXPECT_TRUE(registered());

  first.reset();
  EXPECT_TRUE(registered()) << "another window object is alive";
  DestroyWindow(second->handle());
  EXPECT_TRUE(registered()) << "its object is alive";
  second.reset();
  EXPECT_FALSE(registered());

  Win32Window third(engine);
  ASSERT_TRUE(third.create(L"three", kWindowOrigin, kWindowSize));
  EXPECT_TRUE(registered());
}
