#pragma once

#include <functional>

class QWidget;
class PluginRegistry;

// What the program hands the application: the window's content area, its plug-ins, and what to
// call once the content holds the application's first screen (the program shows its window
// then, so that the first frame it draws is that screen).
struct BrivoHost {
  QWidget* content = nullptr;
  PluginRegistry* plugins = nullptr;
  std::function<void()> contentReady;
};
