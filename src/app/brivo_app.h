#pragma once

#include <QStringList>

class QWidget;
class PluginRegistry;

// What the program hands the application: the window's content area and its plug-ins.
struct BrivoHost {
  QWidget* content = nullptr;
  PluginRegistry* plugins = nullptr;
};

// The application's one entry point. The program calls it once, after creating the window and
// registering the plug-ins, with every command-line argument after the program name.
__attribute__((visibility("default"))) void brivoMain(const QStringList& arguments,
                                                      const BrivoHost& host);
