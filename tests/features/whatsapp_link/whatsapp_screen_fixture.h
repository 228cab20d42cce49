#pragma once

#include <QTest>

#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/navigation/navigator.h"
#include "core/platform/clipboard.h"
#include "core/widgets/confirm_dialog.h"
#include "fake_platform.h"
#include "screen_window_fixture.h"
#include "whatsapp_link_fixture.h"

// A navigator that notes where it was sent.
class WaNavigator final : public Navigator {
 public:
  QStringList calls;
  bool poppable = false;

  void go(const QString& location) override { calls << "go " + location; }
  void push(const QString& location) override { calls << "push " + location; }
  bool canPop() const override { return poppable; }
  void pop() override { calls << QStringLiteral("pop"); }
  void back(const QString& fallback) override { calls << "back " + fallback; }
  void remove(const QWidget* screen) override {
    calls << QStringLiteral("remove");
    removed = screen;
  }
  QString location() const override { return QStringLiteral("/apps/whatsapp"); }
  const QWidget* removed = nullptr;
};

// The WhatsApp fixture with a window of the app's size to show screens in.
class WhatsAppScreenFixture : public ScreenWindowFixture<WhatsAppLinkFixture> {
 protected:
  std::shared_ptr<WaNavigator> navigator = std::make_shared<WaNavigator>();
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();

  std::vector<Binding> bindings() override {
    auto all = WhatsAppLinkFixture::bindings();
    all.push_back(bind(navigatorProvider, std::static_pointer_cast<Navigator>(navigator)));
    all.push_back(bind(clipboardProvider, std::static_pointer_cast<Clipboard>(clipboard)));
    for (Binding& binding : windowBindings()) all.push_back(std::move(binding));
    return all;
  }

  // Shows the screen, in a window opened over the container the first time.
  template <class W>
  W* show(W* screen) {
    if (!window) openWindow(c());
    return ScreenWindowFixture::show(screen);
  }

  // A visible widget of the type with that name, once the widgets shown last are on screen.
  template <class W>
  W* shown(const QString& name) const {
    settleUi();
    for (W* w : window->findChildren<W*>(name))
      if (w->isVisibleTo(window.get())) return w;
    return nullptr;
  }
  bool showsText(const QString& text) const {
    settleUi();
    for (StyledText* t : window->findChildren<StyledText*>())
      if (t->isVisibleTo(window.get()) && t->text() == text) return true;
    return false;
  }
  bool waitForText(const QString& text) {
    return runUntil([&] {
      settleUi();
      return showsText(text);
    });
  }
  void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    settleUi();
  }
  void clickPill(const QString& key) { click(shown<PillButton>(key)); }

  // Moves the fake clock on a second at a time, letting replies in between.
  void tick(int seconds = 1) {
    for (int i = 0; i < seconds; ++i) {
      clock->advance(std::chrono::seconds(1));
      drain();
      settleUi();
    }
  }

  // Answers the open confirmation.
  void answerConfirm(bool yes) {
    ConfirmDialog* dialog = nullptr;
    ASSERT_TRUE(
        runUntil([&] { return (dialog = window->findChild<ConfirmDialog*>()) != nullptr; }));
    click(yes ? dialog->confirmButton() : dialog->cancelButton());
  }

  void TearDown() override {
    ScreenWindowFixture::TearDown();
    drain();
    close();
  }
};
