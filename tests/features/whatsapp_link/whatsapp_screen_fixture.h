#pragma once

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/navigation/navigator.h"
#include "core/platform/clipboard.h"
#include "core/platform/system_appearance.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/confirm_dialog.h"
#include "fake_platform.h"
#include "fake_view_insets.h"
#include "themed_shots.h"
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
  QString location() const override { return QStringLiteral("/apps/whatsapp"); }
};

// The WhatsApp fixture with a window of the app's size to show screens in.
class WhatsAppScreenFixture : public WhatsAppLinkFixture {
 protected:
  std::shared_ptr<WaNavigator> navigator = std::make_shared<WaNavigator>();
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  std::shared_ptr<FixedAppearance> appearance = std::make_shared<FixedAppearance>();
  std::shared_ptr<FakeViewInsets> insets = std::make_shared<FakeViewInsets>();
  std::unique_ptr<QWidget> window;

  std::vector<Binding> bindings() override {
    auto all = WhatsAppLinkFixture::bindings();
    all.push_back(bind(navigatorProvider, std::static_pointer_cast<Navigator>(navigator)));
    all.push_back(bind(clipboardProvider, std::static_pointer_cast<Clipboard>(clipboard)));
    all.push_back(bind(systemAppearanceProvider, appearance));
    all.push_back(bind(viewInsetsProvider, insets));
    return all;
  }

  void startWindow() {
    window = std::make_unique<QWidget>();
    window->resize(480, 900);
    new QVBoxLayout(window.get());
    window->layout()->setContentsMargins(0, 0, 0, 0);
    ProviderScope::attach(window.get(), c());
    AppTheme::light().applyTo(window.get());
  }

  template <class W>
  W* show(W* screen) {
    if (!window) startWindow();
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
    drain();
    close();
  }
};
