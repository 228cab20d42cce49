#pragma once

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "calls_fixture.h"
#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/navigation/navigator.h"
#include "core/platform/system_appearance.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/page_layout.h"
#include "fake_view_insets.h"
#include "themed_shots.h"

// A navigator that notes where it was sent.
class CallsNavigator final : public Navigator {
 public:
  QStringList pushed;
  QStringList gone;
  int pops = 0;
  bool poppable = false;

  void go(const QString& location) override { gone << location; }
  void push(const QString& location) override { pushed << location; }
  bool canPop() const override { return poppable; }
  void pop() override { ++pops; }
  void back(const QString& fallback) override { go(fallback); }
  QString location() const override { return QStringLiteral("/calls"); }
};

// The calls fixture with a window of the app's size to show screens in.
class CallsScreenFixture : public CallsFixture {
 protected:
  std::shared_ptr<CallsNavigator> navigator = std::make_shared<CallsNavigator>();
  std::shared_ptr<FixedAppearance> appearance = std::make_shared<FixedAppearance>();
  std::shared_ptr<FakeViewInsets> insets = std::make_shared<FakeViewInsets>();
  std::unique_ptr<QWidget> window;

  std::vector<Binding> bindings() override {
    std::vector<Binding> all{
        bind(navigatorProvider, std::static_pointer_cast<Navigator>(navigator)),
        bind(systemAppearanceProvider, appearance), bind(viewInsetsProvider, insets)};
    for (Binding& binding : CallsFixture::bindings()) all.push_back(std::move(binding));
    return all;
  }

  void startWindow() {
    start();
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

  template <class W>
  W* find(const QString& name) const {
    return window->findChild<W*>(name);
  }

  static void settleUi() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }

  void shootBothThemes(const QString& name) {
    ::shootBothThemes(*window, name, [this] {
      settleUi();
      clock->advance(std::chrono::milliseconds(400));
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
    CallsFixture::TearDown();
  }
};
