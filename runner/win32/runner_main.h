#pragma once

#include <string>
#include <vector>

class EngineHost;

// The program: console and COM set-up, the main window with the engine's view, the message loop
// until the window closes. Returns the exit code: 0 after the window closed, 1 when it could not
// be created.
int runBrivo(EngineHost& engine, const wchar_t* commandLine);

// Every argument of the command line after the program's name, as UTF-8.
std::vector<std::string> commandLineArguments(const wchar_t* commandLine);

// UTF-16 text from the Windows API as UTF-8 (see portable/utf8.h).
std::string toUtf8(const wchar_t* text);

// Opens a console for a program started under a debugger, with standard output and error on it.
void attachConsole(EngineHost& engine);
