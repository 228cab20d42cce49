/*
 * Checks the parts the Linux runner needs at start-up: the registered plugins and their order, the
 * window's place, the arguments passed on, and the threads used for the first paint. Work meant
 * for after the first frame is handed to a callback. The tests collect it in a vector and run it
 * by hand, so they can check the state on both sides of that moment without showing a window.
 */
#include "linux_host.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/desktop_url_launcher.h"
#include "platform/plugin_registry.h"
#include "platform/qt_connectivity.h"
#include "platform/qt_window_focus.h"
#include "thread_count.h"

TEST(LinuxHost, RegistersThePluginsInTheirOrderWithThisPlatformsServices) {
  QWidget window;
  PluginRegistry plugins;
  std::vector<std::function<void()>> afterFirstFrame;
  ASSERT_TRUE(registerNativePlugins(plugins, &window, [&](std::function<void()> work) {
    afterFirstFrame.push_back(std::move(work));
  }));
  EXPECT_EQ(plugins.order(),
            QStringList({"Connectivity", "WebViewWindow", "FileSelector", "FirebaseAuth",
                         "FirebaseCore", "RemoteConfig", "Geolocator", "AudioPlayer",
                         "AudioRecorder", "ShareSheet", "UrlLauncher", "WindowFocus"}));
  ASSERT_NE(plugins.get<Connectivity>(), nullptr);
  // The network monitor is asked only once the first frame is on screen: until then the links
  // are unknown, which counts as online.
  EXPECT_TRUE(plugins.get<Connectivity>()->links().isEmpty());
  // Registration as a whole defers one piece of work. The assertion ends the test on any other
  // count, because front() of an empty vector is undefined.
  ASSERT_EQ(afterFirstFrame.size(), 1u);
  afterFirstFrame.front()();
  EXPECT_NE(plugins.get<UrlLauncher>(), nullptr);
  EXPECT_NE(plugins.get<WindowFocus>(), nullptr);
}

TEST(LinuxHost, PlacesTheWindowInTheAvailableAreaAtScaleOne) {
  // QRect's right() is one short of the edge: the window must still reach the edge exactly.
  EXPECT_EQ(initialWindowGeometry(QRect(60, 30, 1860, 700)), QRect(70, 40, 480, 690));
  // 10 + 480 would pass the right edge at 300, so 290 remain; 900 fits in the height. The empty
  // rectangle below cuts nothing and gives the full size.
  EXPECT_EQ(initialWindowGeometry(QRect(0, 0, 300, 2000)), QRect(10, 10, 290, 900));
  EXPECT_EQ(initialWindowGeometry(QRect()), QRect(10, 10, 480, 900));
}

TEST(LinuxHost, PassesEveryArgumentAfterTheProgramName) {
  EXPECT_EQ(applicationArguments({"brivo", "a", "b c", "\u00e9"}),
            QStringList({"a", "b c", "\u00e9"}));
  EXPECT_EQ(applicationArguments({"brivo"}), QStringList());
}

namespace {

// A fill large enough that Qt's painting splits it over its thread pool.
void paintLargeFill() {
  // The picture is stretched from 150 to 600 pixels each way and is half transparent, so every
  // pixel is both scaled and blended.
  QImage target(600, 600, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::transparent);
  QImage picture(150, 150, QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor(20, 120, 60, 128));
  // Declared after its image, so it is destroyed first: a painter must end before the device it
  // paints on.
  QPainter painter(&target);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(0, 0, 600, 600), picture);
}

}  // namespace

TEST(LinuxHost, TheFirstFrameIsPaintedWithOneHelperThreadAtMost) {
  QThreadPool* pool = QThreadPool::globalInstance();
  const int size = pool->maxThreadCount();
  if (size < 2) GTEST_SKIP() << "one core: Qt paints without helpers anyway";
  std::vector<std::function<void()>> afterFirstFrame;
  limitPaintHelpersUntilFirstFrame(
      [&](std::function<void()> work) { afterFirstFrame.push_back(std::move(work)); });

  // Counted after the limit is set and before painting, so threads that already run are not taken
  // for helpers.
  const qsizetype before = threadCount();
  paintLargeFill();
  EXPECT_LE(threadCount(), before + 1);

  ASSERT_EQ(afterFirstFrame.size(), 1u);
  // The deferred work gives the pool its old size back. The pool belongs to the whole process, so
  // later tests depend on this too.
  afterFirstFrame.front()();
  EXPECT_EQ(pool->maxThreadCount(), size);
}
