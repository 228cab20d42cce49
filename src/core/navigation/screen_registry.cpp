/*
 * Maps screen ids to builders and makes the page widget for a route. Builders are put in through
 * add, and build later looks one up and hands it the container and the route's arguments. When
 * that yields no widget, build returns a blank one whose object name comes from screenName.
 */
#include "core/navigation/screen_registry.h"

#include <QWidget>

// The switch has no default, so a compiler that checks enum switches can point out a ScreenId
// added without a name. A value outside the listed ones gets the empty string at the end.
QString screenName(ScreenId screen) {
  switch (screen) {
    case ScreenId::login:
      return "LoginScreen";
    case ScreenId::waitlist:
      return "WaitlistScreen";
    case ScreenId::onboarding:
      return "OnboardingScreen";
    case ScreenId::mail:
      return "MailScreen";
    case ScreenId::thread:
      return "ThreadScreen";
    case ScreenId::liveBrowser:
      return "LiveBrowserScreen";
    case ScreenId::conversations:
      return "ConversationsScreen";
    case ScreenId::apps:
      return "AppsScreen";
    case ScreenId::whatsAppLink:
      return "WhatsAppLinkScreen";
    case ScreenId::whatsAppChats:
      return "WhatsAppChatsScreen";
    case ScreenId::whatsAppNewChats:
      return "WhatsAppNewChatsScreen";
    case ScreenId::appDetail:
      return "AppDetailScreen";
    case ScreenId::memory:
      return "MemoryScreen";
    case ScreenId::routines:
      return "RoutinesScreen";
    case ScreenId::rules:
      return "RulesScreen";
    case ScreenId::passwords:
      return "PasswordsScreen";
    case ScreenId::savedSessions:
      return "SavedSessionsScreen";
    case ScreenId::intents:
      return "IntentsScreen";
    case ScreenId::newIntent:
      return "NewIntentScreen";
    case ScreenId::intentDetail:
      return "IntentDetailScreen";
    case ScreenId::calls:
      return "CallsScreen";
    case ScreenId::callSettings:
      return "CallSettingsScreen";
    case ScreenId::callDetail:
      return "CallDetailScreen";
    case ScreenId::dayMap:
      return "DayMapScreen";
    case ScreenId::forYou:
      return "ForYouScreen";
    case ScreenId::places:
      return "PlacesScreen";
    case ScreenId::connections:
      return "ConnectionsScreen";
    case ScreenId::connectionForm:
      return "ConnectionFormScreen";
    case ScreenId::connectionDetail:
      return "ConnectionDetailScreen";
    case ScreenId::discover:
      return "DiscoverScreen";
    case ScreenId::wallet:
      return "WalletScreen";
    case ScreenId::inputs:
      return "InputsScreen";
    case ScreenId::worldArea:
      return "WorldAreaScreen";
    case ScreenId::notifications:
      return "NotificationsScreen";
    case ScreenId::invite:
      return "InviteScreen";
  }
  return {};
}

// Assigning through the map covers a first registration and a replacement alike. An empty builder
// is stored too: has then answers true while build still gives the placeholder.
void ScreenRegistry::add(ScreenId screen, ScreenBuilder builder) {
  builders_[screen] = std::move(builder);
}

bool ScreenRegistry::has(ScreenId screen) const { return builders_.count(screen) > 0; }

QWidget* ScreenRegistry::build(ScreenId screen, ProviderContainer& container,
                               const ScreenArgs& args) const {
  // Calling an empty std::function throws, so it is tested first. A builder that returns null
  // falls through to the placeholder as well, so the result is never null.
  if (auto it = builders_.find(screen); it != builders_.end() && it->second) {
    if (QWidget* widget = it->second(container, args)) return widget;
  }
  // Made without a parent, so whoever receives it has to take ownership.
  auto* placeholder = new QWidget;
  placeholder->setObjectName(screenName(screen));
  return placeholder;
}

const Provider<ScreenRegistry> screenRegistryProvider([](Ref&) {
  return std::make_shared<ScreenRegistry>();
});
