#pragma once

#include <functional>

class QWidget;
class PluginRegistry;

// What the program hands the application: the window's content area, its plug-ins, what to
// call once the content holds the application's first screen (the program shows its window
// then, so that the first frame it draws is that screen), and where to leave work that can wait
// until that frame is on screen (run at once when the program has no such hook).
struct BrivoHost {
  QWidget* content = nullptr;
  PluginRegistry* plugins = nullptr;
  std::function<void()> contentReady;
  std::function<void(std::function<void()>)> afterFirstFrame;
};
