/*
 * Ties three screen ids to factory functions that each build a new widget from the container they
 * are handed. The factories leave the screen arguments unnamed and unused, so nothing passed there
 * reaches these screens; whatever they show has to come through the container.
 */
#include "features/whatsapp_link/presentation/screens/whatsapp_screens.h"

#include "core/navigation/screen_registry.h"
#include "features/whatsapp_link/presentation/screens/whatsapp_chats_screen.h"
#include "features/whatsapp_link/presentation/screens/whatsapp_link_screen.h"
#include "features/whatsapp_link/presentation/screens/whatsapp_new_chats_screen.h"

void registerWhatsAppScreens(ScreenRegistry& registry) {
  registry.add(ScreenId::whatsAppLink, [](ProviderContainer& container, const ScreenArgs&) {
    return new WhatsAppLinkScreen(container);
  });
  registry.add(ScreenId::whatsAppChats, [](ProviderContainer& container, const ScreenArgs&) {
    return new WhatsAppChatsScreen(container);
  });
  registry.add(ScreenId::whatsAppNewChats, [](ProviderContainer& container, const ScreenArgs&) {
    return new WhatsAppNewChatsScreen(container);
  });
}
