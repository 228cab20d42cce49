#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "app/entry/brivo_main.h"
#include "core/errors/brivo_application.h"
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

  PluginRegistry plugins;
  if (!registerNativePlugins(plugins, &window)) return 1;

  brivoMain(applicationArguments(QApplication::arguments()), BrivoHost{&window, &plugins});

  // Shown once the first frame is laid out, so the window never flashes empty.
  QTimer::singleShot(0, &window, [&window] { window.show(); });
  return QApplication::exec();
}
