#pragma once

#include <QStackedWidget>
#include <QTcpServer>

#include "app/router/app_router.h"
#include "app/router/router_providers.h"
#include "app/shell/app_drawer.h"
#include "app/shell/app_shell.h"
#include "app/shell/offline_message_provider.h"
#include "features/auth/screens/screen_fixture.h"
#include "features/conversations/presentation/providers/conversations_providers.h"
#include "features/events/presentation/connection_supervisor.h"
#include "features/events/presentation/events_controller.h"
#include "features/settings/presentation/providers/me_provider.h"

// A port on this machine that nothing listens on: connections to it are refused at once.
inline quint16 refusedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

// One conversation record as the service sends it.
inline Json conversationJson(const std::string& id, const std::string& title,
                             const std::string& status = "idle",
                             std::optional<std::string> lastMessage = std::nullopt,
                             const std::string& updatedAt = "2026-03-05T09:00:00Z") {
  Json c = {{"id", id}, {"title", title}, {"status", status}};
  c["lastMessage"] = lastMessage ? Json(*lastMessage) : Json(nullptr);
  c["updatedAt"] = updatedAt;
  return c;
}

// The shell over the real router, auth layer and fake service: a signed-in user on an in-app
// page, with the router's root navigator in the window.
class ShellFixture : public ScreenFixture {
 protected:
  std::unique_ptr<AppRouter> router;

  // The conversation list the service answers with.
  void serveConversations(Json items) {
    auto body = std::make_shared<std::string>(Json{{"items", std::move(items)}}.dump());
    service.on("GET", "/v1/conversations", [body](const FakeService::Request&) {
      return FakeService::Response::json(200, *body);
    });
  }

  void startShell(std::vector<Binding> extra = {}, bool signedIn = true) {
    startScreens(std::move(extra));
    if (signedIn) signIn();
    startRouter(standInScreens());
  }

  // An empty page for every screen, named after it, so the shell can be driven anywhere.
  static std::shared_ptr<const ScreenRegistry> standInScreens() {
    auto screens = std::make_shared<ScreenRegistry>();
    for (int i = 0; i <= static_cast<int>(ScreenId::invite); ++i) {
      const auto id = static_cast<ScreenId>(i);
      screens->add(id, [id](ProviderContainer&, const ScreenArgs&) -> QWidget* {
        auto* screen = new QWidget;
        screen->setObjectName(screenName(id));
        return screen;
      });
    }
    return screens;
  }

  // The shell over the router with every feature's screens, for a signed-in user without
  // conversations.
  void startShellWithScreens(std::vector<Binding> extra = {}) {
    serveConversations(Json::array());
    service.on("POST", "/v1/presence",
               [](const auto&) { return FakeService::Response::empty(204); });
    startScreens(std::move(extra));
    signIn();
    startRouter(container->read(screenRegistryProvider));
  }

  void startRouter(std::shared_ptr<const ScreenRegistry> screens) {
    RouterBindings bindings;
    bindings.inputs = [](ProviderContainer&) {
      return RedirectInputs{.signedIn = true, .access = AccessValue::active, .onboarded = true};
    };
    bindings.shell = makeAppShell;
    router = std::make_unique<AppRouter>(*container, bindings, std::move(screens));
    show(router->rootNavigator());
  }

  void TearDown() override {
    // Loads still on their way hold the HTTP client, and with it a connection the fake service
    // would wait out before it stops.
    if (container) {
      runUntil(
          [&] {
            auto* me = container->existing(meProvider);
            auto* list = container->existing(conversationsProvider);
            return (!me || !me->state().isLoading()) && (!list || !list->state().isLoading());
          },
          2000);
    }
    router.reset();
    ScreenFixture::TearDown();
  }

  AppShell* shell() const { return window->findChild<AppShell*>(); }
  AppDrawer* drawer() const { return shell() ? shell()->drawer() : nullptr; }
  QString location() const { return router->location(); }
  void go(const QString& location) {
    router->go(location);
    settle();
  }
  // Opens the drawer with the menu button and lets it slide in.
  AppDrawer* openDrawer() {
    click(shell()->menuButton()->button());
    settle();
    clock->advance(std::chrono::milliseconds(400));
    settle();
    return drawer();
  }
  void finishMotion() {
    clock->advance(std::chrono::milliseconds(400));
    settle();
  }
  bool conversationsLoaded() const {
    auto* list = container->existing(conversationsProvider);
    return list && !list->state().isLoading();
  }
};
