/*
 * Runs the Windows program on the stub engine with the unsplit command line.
 */
#include <windows.h>

#include "runner_main.h"
#include "stub_engine.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  StubEngineHost engine;
  return runBrivo(engine, GetCommandLineW());
}
