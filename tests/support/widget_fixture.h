#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>

#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/platform/system_appearance.h"
#include "fake_clock.h"
#include "fake_view_insets.h"
#include "painter_warnings.h"

// A themed window of the app's size, bound to a fake clock, a fixed desktop and fake insets.
class WidgetFixture : public ::testing::Test {
 protected:
  // A painter warning while the screens are shown fails the test: what it drew is lost.
  FailOnPainterWarnings painterWarnings;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<FixedAppearance> appearance = std::make_shared<FixedAppearance>();
  std::shared_ptr<FakeViewInsets> insets = std::make_shared<FakeViewInsets>();
  ProviderContainer container{{bind(clockProvider, clock),
                               bind(systemAppearanceProvider, appearance),
                               bind(viewInsetsProvider, insets)}};
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

  void SetUp() override {
    window->resize(480, 900);
    ProviderScope::attach(window.get(), container);
    AppTheme::light().applyTo(window.get());
    window->show();
    // Focus only lives in the active window.
    QApplication::setActiveWindow(window.get());
    (void)QTest::qWaitForWindowActive(window.get(), 1000);
  }

  void advance(int ms) { clock->advance(std::chrono::milliseconds(ms)); }
  // Lets deleteLater and queued calls run.
  static void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  template <class W>
  W* find(const QString& name) const {
    return window->findChild<W*>(name);
  }
};
