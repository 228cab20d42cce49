#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <memory>
#include <vector>

#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/di/provider_container.h"
#include "core/platform/system_appearance.h"
#include "core/widgets/brivo_toast.h"
#include "fake_view_insets.h"
#include "painter_warnings.h"
#include "themed_shots.h"

// What the screen tests of a feature share on top of the feature's own fixture `Base` (which keeps
// the fake `clock`): a window of the app's size in the light theme over the test's container, the
// desktop's appearance and the view insets to bind, the event loop's settling, the pictures in
// both themes and the toast on screen. At tear-down the window goes and what it left posted is
// settled before the base's own tear-down.
template <class Base>
class ScreenWindowFixture : public Base {
 protected:
  // A painter warning while the screens are shown fails the test: what it drew is lost.
  FailOnPainterWarnings painterWarnings;
  std::shared_ptr<FixedAppearance> appearance = std::make_shared<FixedAppearance>();
  std::shared_ptr<FakeViewInsets> insets = std::make_shared<FakeViewInsets>();
  std::unique_ptr<QWidget> window;
  // How long the pictures wait on the fake clock for the page to take a theme.
  std::chrono::milliseconds themeFade{400};

  // What a screen's container binds for the window: the appearance and the insets.
  std::vector<Binding> windowBindings() const {
    return {bind(systemAppearanceProvider, appearance), bind(viewInsetsProvider, insets)};
  }

  void openWindow(ProviderContainer& container) {
    window = std::make_unique<QWidget>();
    window->resize(480, 900);
    new QVBoxLayout(window.get());
    window->layout()->setContentsMargins(0, 0, 0, 0);
    ProviderScope::attach(window.get(), container);
    AppTheme::light().applyTo(window.get());
  }

  template <class W>
  W* show(W* screen) {
    window->layout()->addWidget(screen);
    window->show();
    QApplication::setActiveWindow(window.get());
    settleUi();
    return screen;
  }

  template <class W>
  W* find(const QString& name) const {
    return window->findChild<W*>(name);
  }

  // Lets deleteLater and queued calls run, a few rounds.
  static void settleUi() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }

  // The window in both themes against its references (see ::shootBothThemes), once the page has
  // taken each theme.
  std::array<QImage, 2> shootBothThemes(const QString& name) {
    return ::shootBothThemes(*window, name, [this] {
      settleUi();
      this->clock->advance(themeFade);
      settleLayouts();
      settleUi();
    });
  }

  static QString toastText() {
    return BrivoToast::current() ? BrivoToast::current()->text() : QString();
  }

  void TearDown() override {
    BrivoToast::hide();
    window.reset();
    settleUi();
    Base::TearDown();
  }
};
