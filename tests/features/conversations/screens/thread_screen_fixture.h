#pragma once

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <vector>

#include "../conversations_fixture.h"
#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/navigation/navigator.h"
#include "core/platform/system_appearance.h"
#include "core/widgets/brivo_toast.h"
#include "fake_view_insets.h"
#include "features/conversations/thread/thread_frame.h"
#include "themed_shots.h"

// A navigator that notes where it was sent and stays on a given location.
class NavigatorTrail final : public Navigator {
 public:
  QString where = QStringLiteral("/");
  QStringList gone;
  QStringList pushed;

  void go(const QString& location) override {
    gone << location;
    where = location;
  }
  void push(const QString& location) override { pushed << location; }
  bool canPop() const override { return false; }
  void pop() override {}
  void back(const QString& fallback) override { go(fallback); }
  QString location() const override { return where; }
};

// A signed-in user's container over the fake service with a window of the app's size to show
// screens in, on the fake clock, with a navigator that records.
class ScreenOverServiceFixture : public ThreadFixture {
 protected:
  std::shared_ptr<NavigatorTrail> navigator = std::make_shared<NavigatorTrail>();
  std::shared_ptr<FixedAppearance> appearance = std::make_shared<FixedAppearance>();
  std::shared_ptr<FakeViewInsets> insets = std::make_shared<FakeViewInsets>();
  std::unique_ptr<QWidget> window;

  void startWindow(std::vector<Binding> extra = {}) {
    extra.push_back(bind(navigatorProvider, std::static_pointer_cast<Navigator>(navigator)));
    extra.push_back(bind(systemAppearanceProvider, appearance));
    extra.push_back(bind(viewInsetsProvider, insets));
    start(std::move(extra));
    window = std::make_unique<QWidget>();
    window->resize(480, 900);
    new QVBoxLayout(window.get());
    window->layout()->setContentsMargins(0, 0, 0, 0);
    ProviderScope::attach(window.get(), *container);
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

  static void settleUi() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }

  // The window in both themes against its references (see shootBothThemes), once the page's
  // background has moved to each theme.
  void shootBothThemes(const QString& name) {
    ::shootBothThemes(*window, name, [this] {
      settleUi();
      clock->advance(ThreadFrame::kThemeFade);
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
    ThreadFixture::TearDown();
  }
};
