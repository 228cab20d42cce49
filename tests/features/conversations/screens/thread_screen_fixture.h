#pragma once

#include <memory>
#include <vector>

#include "../conversations_fixture.h"
#include "core/design/menu_button.h"
#include "core/navigation/navigator.h"
#include "features/conversations/thread/thread_frame.h"
#include "screen_window_fixture.h"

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
class ScreenOverServiceFixture : public ScreenWindowFixture<ThreadFixture> {
 protected:
  std::shared_ptr<NavigatorTrail> navigator = std::make_shared<NavigatorTrail>();

  ScreenOverServiceFixture() { themeFade = ThreadFrame::kThemeFade; }

  void startWindow(std::vector<Binding> extra = {}) {
    extra.push_back(bind(navigatorProvider, std::static_pointer_cast<Navigator>(navigator)));
    for (Binding& binding : windowBindings()) extra.push_back(std::move(binding));
    start(std::move(extra));
    openWindow(*container);
  }

  // The screen as the shell shows it: beside the shell's floating menu button, or without one
  // where the screen leads with its own back button (a thread).
  template <class W>
  W* showInShell(W* screen, bool menuShown) {
    show(new MenuVisibility(menuShown, screen));
    if (menuShown) {
      auto* menu = new MenuButton({}, window.get());
      menu->adjustSize();
      menu->move(16, 12);
      menu->show();
      menu->raise();
      settleUi();
    }
    return screen;
  }
};
