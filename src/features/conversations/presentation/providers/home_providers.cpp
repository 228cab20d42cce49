#include "features/conversations/presentation/providers/home_providers.h"

#include "features/apps/presentation/providers/apps_gateway.h"
#include "features/calls/presentation/providers/call_mode_provider.h"
#include "features/conversations/presentation/providers/new_chat_provider.h"

void HomeFreshStart::start() {
  // Only live state is reset: reading either here would create it.
  if (auto* newChat = ref_.container().existing(newChatProvider)) newChat->clear();
  if (auto* callMode = ref_.container().existing(callModeProvider(std::nullopt))) callMode->end();
  setState(state() + 1);
}

const NotifierProvider<HomeFreshStart> homeFreshStartProvider([](Ref& ref) {
  return std::make_shared<HomeFreshStart>(ref);
});

namespace {

std::optional<bool> anyConnected(const AppsGateway& gateway) {
  const std::optional<QList<ConnectedApp>> apps = gateway.apps();
  if (!apps) return std::nullopt;
  for (const ConnectedApp& app : *apps)
    if (app.connected) return true;
  return false;
}

}  // namespace

HasConnectedApp::HasConnectedApp(Ref& ref)
    : Notifier(anyConnected(*ref.read(appsGatewayProvider))), ref_(ref) {}

void HasConnectedApp::refresh() {
  const std::optional<bool> now = anyConnected(*ref_.read(appsGatewayProvider));
  if (now != state()) setState(now);
}

const NotifierProvider<HasConnectedApp> hasConnectedAppProvider(
    [](Ref& ref) { return std::make_shared<HasConnectedApp>(ref); }, Lifetime::whileWatched);
