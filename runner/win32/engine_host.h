#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the engine finds the application and its data, and what it hands the entry point. The
// paths are relative: the engine resolves them against the program's own folder.
struct EngineProject {
  std::wstring assetsPath;
  std::wstring icuDataPath;
  std::wstring applicationLibraryPath;
  std::string entryPoint;  // empty: the application's default entry point
  std::vector<std::string> entryPointArguments;

  static EngineProject fromDataFolder(const std::wstring& folder);
};

// A running engine.
class Engine {
 public:
  virtual ~Engine() = default;
  virtual void reloadSystemFonts() = 0;
  // Called once, after the next frame the engine presents.
  virtual void setNextFrameCallback(std::function<void()> callback) = 0;
  // Hands the native plug-in of that name to the engine's registrar for it.
  virtual void registerPlugin(std::string_view name) = 0;
};

// An engine with its view. Destroying the controller shuts its engine down.
class EngineViewController {
 public:
  virtual ~EngineViewController() = default;
  virtual Engine* engine() = 0;   // none when the engine did not start
  virtual HWND viewWindow() = 0;  // none when the view could not be made
  // A message of the top-level window, offered to the engine first; a result means the engine
  // handled it.
  virtual std::optional<LRESULT> handleTopLevelWindowMessage(HWND window, UINT message,
                                                             WPARAM wparam, LPARAM lparam) = 0;
  virtual void forceRedraw() = 0;
};

// The user-interface engine as the runner uses it.
class EngineHost {
 public:
  virtual ~EngineHost() = default;
  // Starts an engine for the project with a view of width x height pixels. Never null; the
  // controller tells whether the engine and its view came up.
  virtual std::unique_ptr<EngineViewController> createViewController(
      int width, int height, const EngineProject& project) = 0;
  virtual UINT monitorDpi(HMONITOR monitor) = 0;
  // After the process gained a console, so the engine's own output reaches it.
  virtual void resyncOutputStreams() = 0;
};
