#pragma once

#include <QStringList>

#include "app/startup/brivo_host.h"

// The application's one entry point. The program calls it once, after creating the window and
// registering the plug-ins, with every command-line argument after the program name.
__attribute__((visibility("default"))) void brivoMain(const QStringList& arguments,
                                                      const BrivoHost& host);
