#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "features/apps/domain/connected_apps.h"
#include "features/for_you/domain/for_you_deck.h"
#include "features/whatsapp_link/presentation/providers/whatsapp_link_providers.h"

// The marks of the suggestion chips, by their Material Symbols code point.
enum class HomeIcon : char32_t {
  wallet = 0xE850,            // account_balance_wallet
  repeat = 0xE040,            // repeat
  assignmentReturn = 0xE860,  // assignment_return
  calendarMonth = 0xEBCC,     // calendar_month
  savings = 0xE2EB,           // savings
  trendingUp = 0xE8E5,        // trending_up
  mail = 0xE158,              // mail
  eventAvailable = 0xE614,    // event_available
  chat = 0xE0B7,              // chat
  link = 0xE157,              // link
  sparkle = 0xE65F,           // auto_awesome
  chatBubble = 0xE0CB,        // chat_bubble_outline
  draft = 0xE66D,             // draft
  description = 0xE873,       // description
  receipt = 0xE8B0,           // receipt
  restaurant = 0xE56C,        // restaurant
  payments = 0xEF63,          // payments
};

// One chip of the home suggestion row (key "home-suggestion-" and its id).
struct HomeSuggestion {
  QString id;
  QString label;
  HomeIcon icon = HomeIcon::chatBubble;
  std::optional<QString> app;  // the tool-kit whose logo the chip may show
  std::optional<HomePillImage> image;
  std::optional<QString> text;   // a tap starts a chat with it
  std::optional<QString> route;  // a tap pushes it
  bool accented = false;
  bool opensDrafts = false;
  bool opensMeetings = false;
  bool opensWhatsApp = false;
  std::optional<ForYouCard> card;
  std::optional<ForYouAction> action;
  std::optional<HomePill> pill;  // none for the chips the client composes

  // The chip of a served pill, or none for a pill whose card, action or screen is unusable.
  static std::optional<HomeSuggestion> fromPill(const HomePill& pill,
                                                const QList<ForYouCard>& liveCards);
  // The in-app location a pill's screen name leads to, or none (nothing usable, or home itself).
  static std::optional<QString> screenRoute(const QString& screen);

  bool operator==(const HomeSuggestion&) const = default;
};

// A served pill's icon name as an icon; an outlined chat bubble for a name not known.
HomeIcon homePillIcon(const QString& name);

// What the row is made from.
struct HomeSuggestionInputs {
  std::optional<ForYouDeck> deck;
  QDateTime now;
  std::optional<QList<ConnectedApp>> apps;
  std::optional<int> meetingInvites;
  std::optional<WhatsAppLink> whatsApp;
};

// The chips in order: the served ones when the deck has a pill list (even an empty one), else
// the ones the client composes from what it knows.
QList<HomeSuggestion> homeSuggestions(const HomeSuggestionInputs& inputs);

// The base address and a served picture's path, when the path is a pill picture's: any other
// path could point the request elsewhere ("@other.host/x" after the base), so it is not fetched.
std::optional<QUrl> pillArtAddress(const QString& baseUrl, const QString& path);
