#pragma once

class QWidget;
class PluginRegistry;

// What the program hands the application: the window's content area and its plug-ins.
struct BrivoHost {
  QWidget* content = nullptr;
  PluginRegistry* plugins = nullptr;
};
