/*
 * Runs runBrivo from start to exit over a stub engine and checks its exit code, the plugins
 * registered and the arguments handed on. A run that opens its window stays in the message loop
 * until the window closes, so those tests use an engine that asks for the close after its first
 * frame. The runs without an engine or a view return by themselves.
 */
#include "runner_main.h"

#include <gtest/gtest.h>

#include "stub_engine.h"
#include "win32_test_support.h"

namespace {

// An engine whose first frame closes the window again, as the user would.
StubEngineOptions closingAfterFirstFrame() {
  // Posted and not sent, so the window closes on a later turn of the message loop, after this
  // callback has returned.
  return {.afterFirstFrame = [](HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); }};
}

}  // namespace

TEST(RunBrivo, ExitsWithOneAndShowsNothingWithoutAnEngineOrAView) {
  for (const StubEngineOptions& options :
       {StubEngineOptions{.noEngine = true}, StubEngineOptions{.noView = true}}) {
    SCOPED_TRACE(options.noEngine ? "no engine" : "no view");
    StubEngineHost engine(options);
    ShowWatcher watcher;
    EXPECT_EQ(runBrivo(engine, L"brivo.exe"), 1);
    EXPECT_EQ(watcher.shows(), 0);
    // The view controller is asked for once and not retried, and no plugin is registered after the
    // failure.
    EXPECT_EQ(engine.record().viewControllers, 1);
    EXPECT_TRUE(engine.record().plugins.empty());
  }
}

TEST(RunBrivo, RegistersTheTwelvePluginsOnceInOrderAndEndsWithZeroWhenClosed) {
  StubEngineHost engine(closingAfterFirstFrame());
  ShowWatcher watcher;
  EXPECT_EQ(runBrivo(engine, L"brivo.exe"), 0);
  EXPECT_EQ(watcher.shows(), 1);
  EXPECT_EQ(
      engine.record().plugins,
      (std::vector<std::string>{"Connectivity", "WebViewWindow", "FileSelector", "FirebaseAuth",
                                "FirebaseCore", "RemoteConfig", "Geolocator", "AudioPlayer",
                                "AudioRecorder", "ShareSheet", "UrlLauncher", "WindowFocus"}));
  MSG leftover;
  // A quit message left in the queue could end the loop of a later run in this thread too early.
  EXPECT_FALSE(PeekMessageW(&leftover, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
      << "the loop took the quit message";
}

TEST(RunBrivo, HandsTheApplicationEveryArgumentAfterTheProgramName) {
  struct Case {
    const wchar_t* commandLine;
    std::vector<std::string> expected;
  };
  // Quotes keep "b c" together as one argument. The lone surrogate D800 has no UTF-8 form, so its
  // argument becomes empty but keeps its place. The pair D83D DE00 is one character and gives four
  // bytes.
  const Case cases[] = {
      {L"brivo.exe", {}},
      {L"\"C:\\Program Files\\Brivo\\brivo.exe\" a \"b c\"", {"a", "b c"}},
      {L"brivo.exe \xD800", {""}},
      {L"brivo.exe \xD83D\xDE00 --x", {"\xf0\x9f\x98\x80", "--x"}},
  };
  for (const Case& c : cases) {
    StubEngineHost engine(closingAfterFirstFrame());
    ASSERT_EQ(runBrivo(engine, c.commandLine), 0);
    EXPECT_EQ(engine.record().arguments, c.expected);
  }
}

TEST(CommandLineArguments, AnEmptyCommandLineGivesNoArguments) {
  // CommandLineToArgvW answers an empty line with the program's own path alone.
  EXPECT_TRUE(commandLineArguments(L"").empty());
}
