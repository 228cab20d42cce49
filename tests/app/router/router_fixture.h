#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/router/app_router.h"
#include "core/di/provider_container.h"

// A stand-in screen that remembers the arguments it was built with.
class ArgsScreen : public QWidget {
 public:
  explicit ArgsScreen(ScreenArgs args) : args_(std::move(args)) {}
  const ScreenArgs& args() const { return args_; }

 protected:
  ScreenArgs args_;
};

// One that takes new arguments in place, as the For You pager does.
class InPlaceScreen : public ArgsScreen, public RoutedScreen {
 public:
  using ArgsScreen::ArgsScreen;
  void setScreenArgs(const ScreenArgs& args) override {
    args_ = args;
    ++updates;
  }
  int updates = 0;
};

// A shell that records what the router tells it.
class RecordingShell : public ShellFrame {
 public:
  void setLocation(const QString& path, bool showMenu) override {
    this->path = path;
    this->showMenu = showMenu;
  }
  QString path;
  bool showMenu = true;
};

// A router over stand-in screens, with guard inputs the test sets.
class RouterFixture : public ::testing::Test {
 protected:
  RedirectInputs inputs{.signedIn = true, .access = AccessValue::active, .onboarded = true};
  QStringList savedInvites;
  QPointer<RecordingShell> shell;
  std::shared_ptr<ScreenRegistry> screens = std::make_shared<ScreenRegistry>();
  ProviderContainer container;

  RouterFixture() {
    for (int i = 0; i <= static_cast<int>(ScreenId::invite); ++i) {
      const auto id = static_cast<ScreenId>(i);
      screens->add(id, [id](ProviderContainer&, const ScreenArgs& args) -> QWidget* {
        QWidget* screen = id == ScreenId::forYou ? new InPlaceScreen(args) : new ArgsScreen(args);
        screen->setObjectName(screenName(id));
        return screen;
      });
    }
  }

  RouterBindings bindings() {
    RouterBindings b;
    b.inputs = [this](ProviderContainer&) { return inputs; };
    b.saveInvite = [this](ProviderContainer&, const QString& code) { savedInvites << code; };
    b.shell = [this](QWidget* pages, ProviderContainer&) {
      auto* frame = new RecordingShell;
      pages->setParent(frame);
      shell = frame;
      return frame;
    };
    return b;
  }

  AppRouter& router() {
    if (!router_) router_ = std::make_unique<AppRouter>(container, bindings(), screens);
    return *router_;
  }

  QString screenOnTop() {
    QWidget* screen = router().currentScreen();
    return screen ? screen->objectName() : QString();
  }
  ScreenArgs argsOnTop() {
    auto* screen = dynamic_cast<ArgsScreen*>(router().currentScreen());
    return screen ? screen->args() : ScreenArgs{};
  }
  QStringList keys() {
    QStringList out;
    for (const auto& page : router().pages()) out << page.key;
    return out;
  }
  // Runs the deferred deletions of pages that left the stack.
  static void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

 private:
  std::unique_ptr<AppRouter> router_;
};
