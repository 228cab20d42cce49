#pragma once

#include <QString>
#include <functional>
#include <map>
#include <optional>

#include "core/di/provider.h"

class QWidget;
class ProviderContainer;

// Every screen a route can show. Features register a builder for theirs; a route whose screen is
// not registered yet shows an empty page.
enum class ScreenId {
  login,
  waitlist,
  onboarding,
  mail,
  thread,
  liveBrowser,
  conversations,
  apps,
  whatsAppLink,
  whatsAppChats,
  whatsAppNewChats,
  appDetail,
  memory,
  routines,
  rules,
  passwords,
  savedSessions,
  intents,
  newIntent,
  intentDetail,
  calls,
  callSettings,
  callDetail,
  dayMap,
  forYou,
  places,
  connections,
  connectionForm,
  connectionDetail,
  discover,
  wallet,
  inputs,
  worldArea,
  notifications,
  invite,
};

// The type name of a screen ("ThreadScreen"), which an empty stand-in page carries as its name.
QString screenName(ScreenId screen);

// What a route hands its screen; each screen reads the fields its route fills and no others.
struct ScreenArgs {
  // The record shown: a conversation, intent, call, connection or mail message id, an app slug or
  // a world area key. None for the home screen and for a new connection.
  std::optional<QString> id;
  std::optional<QString> mailbox;  // MailScreen
  std::optional<QString> outcome;  // NewIntentScreen: the starting text
  std::optional<QString> card;     // ForYouScreen: the card to open
  std::optional<QString> at;       // ForYouScreen: the marker that asks to focus the card again
  std::optional<QString> idea;     // DiscoverScreen: the idea to open
  bool startAtTop = false;         // ThreadScreen: open the conversation at its start

  bool operator==(const ScreenArgs&) const = default;
};

// A screen that takes new arguments in place when its page is kept (the same page key entered
// with another query). A screen that is not one is built afresh instead.
class RoutedScreen {
 public:
  virtual ~RoutedScreen() = default;
  virtual void setScreenArgs(const ScreenArgs& args) = 0;
};

using ScreenBuilder = std::function<QWidget*(ProviderContainer&, const ScreenArgs&)>;

class ScreenRegistry {
 public:
  // Replaces any builder registered before for the same screen.
  void add(ScreenId screen, ScreenBuilder builder);
  bool has(ScreenId screen) const;
  // The registered screen, or an empty page named after the screen.
  QWidget* build(ScreenId screen, ProviderContainer& container, const ScreenArgs& args) const;

 private:
  std::map<ScreenId, ScreenBuilder> builders_;
};

// The screens of every feature; registered at start-up, before the router's first page.
extern const Provider<ScreenRegistry> screenRegistryProvider;
