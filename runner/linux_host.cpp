/*
 * Adapts the portable runner code to Qt types: screen rectangles and argument strings are
 * converted, passed to the shared functions and converted back. Work that would slow the first
 * frame goes through the `later` function, which main binds to FirstContentFrame. That covers
 * restoring the thread pool's size and starting the connectivity service.
 */
#include "linux_host.h"

#include <QDebug>
#include <QThreadPool>
#include <exception>
#include <vector>

#include "platform/desktop_url_launcher.h"
#include "platform/plugin_registry.h"
#include "platform/qt_connectivity.h"
#include "platform/qt_window_focus.h"
#include "portable/command_line.h"
#include "portable/native_plugins.h"
#include "portable/window_geometry.h"

void limitPaintHelpersUntilFirstFrame(const AfterFirstFrame& later) {
  QThreadPool* pool = QThreadPool::globalInstance();
  // Read before the limit is set, because the callback has to restore this value and not 1.
  const int size = pool->maxThreadCount();
  pool->setMaxThreadCount(1);
  later([size] { QThreadPool::globalInstance()->setMaxThreadCount(size); });
}

QRect initialWindowGeometry(const QRect& available) {
  std::optional<WorkArea> workArea;
  // The work area's right and bottom are exclusive, so they come from left + width; QRect::right()
  // would be one less. On a 1366 x 768 area at 0,0 the window starts at 10,10 and its height is
  // cut from 900 to 768 - 10 = 758.
  if (available.isValid())
    workArea = WorkArea{available.left(), available.top(), available.left() + available.width(),
                        available.top() + available.height()};
  const WindowRect rect = computeWindowRect(kWindowOrigin, kWindowSize, kBaseDpi, workArea);
  return QRect(rect.x, rect.y, rect.width, rect.height);
}

QStringList applicationArguments(const QStringList& commandLine) {
  std::vector<const char16_t*> argv;
  argv.reserve(commandLine.size());
  // These pointers lead into the strings of commandLine, so the list must stay unchanged until
  // programArguments has made its copies.
  for (const QString& argument : commandLine)
    argv.push_back(reinterpret_cast<const char16_t*>(argument.utf16()));
  QStringList arguments;
  for (const std::string& argument : programArguments(argv))
    arguments.append(QString::fromStdString(argument));
  return arguments;
}

bool registerNativePlugins(PluginRegistry& plugins, QWidget* window, const AfterFirstFrame& later) {
  for (const NativePlugin plugin : kNativePluginOrder) {
    const std::string_view id = nativePluginName(plugin);
    const QString name = QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()));
    try {
      switch (plugin) {
        case NativePlugin::connectivity: {
          auto connectivity = std::make_shared<QtConnectivity>();
          // The weak pointer keeps the waiting callback from prolonging the service's life: one
          // released before the first frame is not started.
          later([weak = std::weak_ptr<QtConnectivity>(connectivity)] {
            if (const auto alive = weak.lock()) alive->start();
          });
          plugins.add<Connectivity>(name, std::move(connectivity));
          break;
        }
        case NativePlugin::urlLauncher:
          plugins.add<UrlLauncher>(name, std::make_shared<DesktopUrlLauncher>());
          break;
        case NativePlugin::windowFocus:
          plugins.add<WindowFocus>(name, std::make_shared<QtWindowFocus>(window));
          break;
        default:
          // Firebase is reached over its REST APIs from inside the application; the web-view
          // window is registered and never used; the other services have no Linux side yet.
          plugins.addName(name);
          break;
      }
    } catch (const std::exception& error) {
      qCritical().noquote() << "[runner] plug-in" << name << "did not start:" << error.what();
      // Entries handled earlier in the loop stay registered; main ends with exit code 1 on false.
      return false;
    }
  }
  return true;
}
