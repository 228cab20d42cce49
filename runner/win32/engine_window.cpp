/*
 * Connects the engine to the top-level window. On creation the window makes a view controller,
 * registers the plug-ins, takes the view as its content and asks for a frame, whose callback shows
 * the window. From then on messages go to the engine first and to the base window if it leaves
 * them.
 */
#include "engine_window.h"

#include "portable/native_plugins.h"

EngineProject EngineProject::fromDataFolder(const std::wstring& folder) {
  EngineProject project;
  project.assetsPath = folder + L"\\assets";
  project.icuDataPath = folder + L"\\icudtl.dat";
  project.applicationLibraryPath = folder + L"\\app.so";
  return project;
}

void registerNativePlugins(Engine& engine) {
  for (const NativePlugin plugin : kNativePluginOrder)
    engine.registerPlugin(nativePluginName(plugin));
}

EngineWindow::EngineWindow(EngineHost& engine, const EngineProject& project)
    : Win32Window(engine), engine_(engine), project_(project) {}

// The controller goes before the base class destroys the window.
EngineWindow::~EngineWindow() { onDestroyed(); }

bool EngineWindow::onCreated() {
  if (!Win32Window::onCreated()) return false;
  const RECT area = clientArea();
  viewController_ =
      engine_.createViewController(area.right - area.left, area.bottom - area.top, project_);
  Engine* engine = viewController_ ? viewController_->engine() : nullptr;
  // A controller without an engine or view is dropped here, so a controller that is kept has an
  // engine, which handleMessage relies on.
  if (!engine || !viewController_->viewWindow()) {
    onDestroyed();
    return false;
  }
  registerNativePlugins(*engine);
  setContent(viewController_->viewWindow());
  engine->setNextFrameCallback([this] { show(); });
  // A first frame must come even when the application schedules none.
  viewController_->forceRedraw();
  return true;
}

// The destructor calls this as well; a second call finds no controller and does nothing.
void EngineWindow::onDestroyed() {
  // Forgotten before it is destroyed: its teardown may send this window messages.
  std::unique_ptr<EngineViewController> controller = std::move(viewController_);
  controller.reset();
}

LRESULT EngineWindow::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (viewController_) {
    if (const auto result =
            viewController_->handleTopLevelWindowMessage(window, message, wparam, lparam))
      return *result;
  }
  // Tested again because handling the message may have led to onDestroyed, which empties the
  // pointer. The base class still gets the message afterwards.
  if (message == WM_FONTCHANGE && viewController_) viewController_->engine()->reloadSystemFonts();
  return Win32Window::handleMessage(window, message, wparam, lparam);
}
