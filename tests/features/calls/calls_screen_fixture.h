/*
 * Lets the calls screens run in a test window with a navigator that records routes instead of
 * following them. The recorder is bound to navigatorProvider among the fixture's bindings, so a
 * test can tap a widget and then read `pushed` or `gone`.
 */
#pragma once

#include <QTest>

#include "calls_fixture.h"
#include "core/navigation/navigator.h"
#include "core/widgets/page_layout.h"
#include "screen_window_fixture.h"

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
  // Recorded in `gone` under its fallback, whatever `poppable` says; `pops` stays as it was.
  void back(const QString& fallback) override { go(fallback); }
  QString location() const override { return QStringLiteral("/calls"); }
};

// The calls fixture with a window of the app's size to show screens in.
class CallsScreenFixture : public ScreenWindowFixture<CallsFixture> {
 protected:
  std::shared_ptr<CallsNavigator> navigator = std::make_shared<CallsNavigator>();

  std::vector<Binding> bindings() override {
    std::vector<Binding> all = windowBindings();
    all.push_back(bind(navigatorProvider, std::static_pointer_cast<Navigator>(navigator)));
    for (Binding& binding : CallsFixture::bindings()) all.push_back(std::move(binding));
    return all;
  }

  void startWindow() {
    // openWindow() dereferences the container, so start() has to come first.
    start();
    openWindow(*container);
  }
};
