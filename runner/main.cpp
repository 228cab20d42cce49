#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "app/entry/brivo_main.h"
#include "core/errors/brivo_application.h"
#include "first_frame.h"
#include "linux_host.h"
#include "platform/plugin_registry.h"

int main(int argc, char** argv) {
  BrivoApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brivo"));
  QApplication::setOrganizationName(QStringLiteral("Brivo"));

  QWidget window;
  window.setWindowTitle(QStringLiteral("Brivo"));
  const QScreen* screen = QGuiApplication::primaryScreen();
  window.setGeometry(initialWindowGeometry(screen ? screen->availableGeometry() : QRect()));

  auto* firstFrame = new FirstContentFrame(&window);
  // Measuring start-up: the program says when its first frame with content is on screen, before
  // any work that waits for that frame, and ends there at once, so a profile of the run holds the
  // start-up alone.
  if (qEnvironmentVariableIsSet("BRIVO_EXIT_AFTER_FIRST_FRAME")) {
    firstFrame->whenPainted([] {
      std::fputs("first-frame\n", stdout);
      std::fflush(stdout);
      std::_Exit(0);
    });
  }
  const AfterFirstFrame afterFirstFrame = [firstFrame](std::function<void()> work) {
    firstFrame->whenPainted(std::move(work));
  };
  limitPaintHelpersUntilFirstFrame(afterFirstFrame);
  PluginRegistry plugins;
  if (!registerNativePlugins(plugins, &window, afterFirstFrame)) return 1;

  // Shown only once the application's first screen is in it, so the window never shows an
  // empty frame.
  BrivoHost host{&window, &plugins, [&window] { window.show(); }, afterFirstFrame};
  brivoMain(applicationArguments(QApplication::arguments()), host);
  return QApplication::exec();
}
