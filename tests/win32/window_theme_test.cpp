/*
 * Checks which dark-frame calls a window makes for a given "AppsUseLightTheme" value, at creation
 * and after a colorization message. A recorder replaces the dark-frame setter, so the calls are
 * compared, not the frame's look.
 */
#include <gtest/gtest.h>

#include <vector>

#include "portable/window_geometry.h"
#include "stub_engine.h"
#include "win32_test_support.h"
#include "win32_window.h"

namespace {

// Watches the dark-frame calls instead of handing them to the window manager.
class DarkFrameCalls {
 public:
  DarkFrameCalls()
      : previous_(replaceDarkFrameSetter([this](HWND, BOOL dark) { calls.push_back(dark); })) {}
  // The installed setter captures `this`, so it must not outlive this object.
  ~DarkFrameCalls() { replaceDarkFrameSetter(previous_); }
  std::vector<BOOL> calls;

 private:
  DarkFrameSetter previous_;
};

}  // namespace

TEST(WindowTheme, TheFrameFollowsAppsUseLightThemeAndItsChanges) {
  AppsUseLightThemeValue value;
  StubEngineHost engine;

  struct Case {
    const char* name;
    std::function<void()> set;
    std::vector<BOOL> expected;
  };
  // A missing or non-number value expects no call at all, not a FALSE one.
  const Case cases[] = {
      {"apps use the dark theme", [&] { value.setNumber(0); }, {TRUE}},
      {"apps use the light theme", [&] { value.setNumber(1); }, {FALSE}},
      {"no value", [&] { value.remove(); }, {}},
      {"a value that is text", [&] { value.setText(L"0"); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    // Declared before the window, so it is still in place while the window is destroyed.
    DarkFrameCalls frame;
    Win32Window window(engine);
    ASSERT_TRUE(window.create(L"Brivo", kWindowOrigin, kWindowSize));
    EXPECT_EQ(frame.calls, c.expected);
  }

  // Switching the desktop to dark while the window is open.
  value.setNumber(1);
  DarkFrameCalls frame;
  Win32Window window(engine);
  ASSERT_TRUE(window.create(L"Brivo", kWindowOrigin, kWindowSize));
  value.setNumber(0);
  // SendMessageW returns once the message is handled, so the check needs no pumping.
  SendMessageW(window.handle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
  EXPECT_EQ(frame.calls, (std::vector<BOOL>{FALSE, TRUE}));
}
