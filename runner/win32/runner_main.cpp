/*
 * Runs the Windows program from start to exit: it prepares console and COM, fills the engine
 * project with data paths and arguments, creates the window and pumps messages until the loop
 * ends. The engine is passed in, so this code depends only on the EngineHost interface.
 */
#include "runner_main.h"

#include <io.h>
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <span>

#include "engine_window.h"
#include "portable/command_line.h"
#include "portable/utf8.h"
#include "portable/window_geometry.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16");

std::string toUtf8(const wchar_t* text) { return toUtf8(reinterpret_cast<const char16_t*>(text)); }

std::vector<std::string> commandLineArguments(const wchar_t* commandLine) {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(commandLine, &count);
  if (!argv) return {};
  std::vector<std::string> arguments = programArguments(
      std::span(reinterpret_cast<const char16_t* const*>(argv), static_cast<std::size_t>(count)));
  // CommandLineToArgvW allocates the pointers and their strings as one block; it is freed once,
  // after the UTF-8 copies exist.
  LocalFree(argv);
  return arguments;
}

void attachConsole(EngineHost& engine) {
  if (!AllocConsole()) return;
  if (!std::freopen("CONOUT$", "w", stdout)) _dup2(_fileno(stdout), 1);
  if (!std::freopen("CONOUT$", "w", stderr)) _dup2(_fileno(stdout), 2);
  // Brings the C++ streams back in line with the C streams that were just reopened.
  std::ios::sync_with_stdio();
  engine.resyncOutputStreams();
}

int runBrivo(EngineHost& engine, const wchar_t* commandLine) {
  // A console of the parent process is used when there is one; a new one is opened only if that
  // fails and a debugger is present.
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) attachConsole(engine);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  EngineProject project = EngineProject::fromDataFolder(L"data");
  project.entryPointArguments = commandLineArguments(commandLine);

  EngineWindow window(engine, project);
  if (!window.create(L"Brivo", kWindowOrigin, kWindowSize)) return 1;
  window.setQuitOnClose(true);

  MSG message;
  // -1 is an error, not a message: the loop ends on it as on WM_QUIT.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }

  CoUninitialize();
  return 0;
}
