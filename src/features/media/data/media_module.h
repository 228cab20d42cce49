#pragma once

#include <QString>
#include <QtGlobal>

// The recorder and the camera run over Qt Multimedia and GStreamer, which take long to load: they
// live in a module of their own (libbrivo_media.so, beside the program) that is opened the first
// time the user records or takes a photo, so the program starts without them.

// The module's file: beside the program, never a path from outside.
QString mediaModulePath();

// The named entry point of the module, opening the module on first use and keeping it open. Null
// when the module or the entry cannot be found (the reason is logged), as in a test program that
// links the media code itself.
QFunctionPointer mediaModuleEntry(const char* name);
