/*
 * Takes a real widget through show, hide and show, and checks the lifecycle state and its signals.
 * Events are processed after each step, before the state is read.
 */
#include "platform/qt_app_lifecycle.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

TEST(QtAppLifecycle, EveryWindowHiddenIsHiddenAndShowingOneAgainIsNot) {
  QtAppLifecycle lifecycle;
  std::vector<AppLifecycleState> seen;
  QObject::connect(&lifecycle, &AppLifecycle::stateChanged,
                   [&](AppLifecycleState s) { seen.push_back(s); });
  QWidget window;
  window.show();
  QCoreApplication::processEvents();
  EXPECT_NE(lifecycle.state(), AppLifecycleState::hidden);

  window.hide();
  QCoreApplication::processEvents();
  EXPECT_EQ(lifecycle.state(), AppLifecycleState::hidden);

  window.show();
  QCoreApplication::processEvents();
  EXPECT_NE(lifecycle.state(), AppLifecycleState::hidden);
  ASSERT_FALSE(seen.empty());
  // One entry means that hiding was announced once and that neither showing announced it.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), AppLifecycleState::hidden), 1);
}
