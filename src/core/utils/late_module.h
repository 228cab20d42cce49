#pragma once

#include <QString>
#include <QtGlobal>

// Code over a heavy library that only a later action needs (Qt Multimedia, Qt Positioning) lives
// in a module of ours beside the program, opened the first time that action runs, so the program
// starts without it. Each module is opened once and never closed: objects it made may outlive any
// caller.

// A module's file: beside the program, never a path from outside.
QString lateModulePath(const QString& fileName);

// The named entry point of the module, opening the module on first use and keeping it open. Null
// when the module or the entry cannot be found (the reason is logged, led by `tag`), as in a test
// program that links the module's code itself.
QFunctionPointer lateModuleEntry(const QString& fileName, const char* name, const QString& tag);
