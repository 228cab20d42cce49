/*
 * Builds the row of suggestion chips for home from one set of inputs, and vets the addresses of
 * their pictures. When the deck carries a pill list, the unexpired pills become chips through
 * fromPill, which looks up cards among those still live and turns screen names into a flag or a
 * route; a pill that leads nowhere is left out. Without a pill list the chips are composed here,
 * in a fixed order, from the connected apps, the deck's cards, the meeting count and the WhatsApp
 * counts.
 */
#include "features/conversations/presentation/providers/home_suggestion.h"

#include <QHash>
#include <algorithm>

#include "core/navigation/app_routes.h"
#include "core/navigation/deep_links.h"

namespace {

// screenRoute cuts this prefix off by its length, written there as 8, so the two must change
// together.
constexpr auto kScheme = "brivo://";
constexpr auto kPillArtPrefix = "/v1/pill-art/";

// Fills only what composed chips share; the caller must still set what a tap does, as text, route,
// an opens flag or a card with its action.
HomeSuggestion composed(QString id, QString label, HomeIcon icon, QString app) {
  HomeSuggestion s;
  s.id = std::move(id);
  s.label = std::move(label);
  s.icon = icon;
  s.app = std::move(app);
  return s;
}

HomeIcon spendIcon(const QString& actionId) {
  if (actionId == QLatin1String("ask-invest")) return HomeIcon::trendingUp;
  if (actionId == QLatin1String("ask-spent")) return HomeIcon::receipt;
  if (actionId == QLatin1String("ask-usual")) return HomeIcon::restaurant;
  if (actionId == QLatin1String("ask-refunds")) return HomeIcon::assignmentReturn;
  if (actionId == QLatin1String("ask-save")) return HomeIcon::savings;
  return HomeIcon::payments;
}

// Reads deck.pills without a check, so the caller must have made sure the list is there, as
// homeSuggestions does.
QList<HomeSuggestion> served(const ForYouDeck& deck, const QDateTime& now) {
  QList<ForYouCard> live;
  // Expired cards are dropped first, so a pill that is still valid but points at an expired card
  // gives no chip.
  for (const ForYouCard& card : deck.cards)
    if (card.liveAt(now)) live << card;
  QList<HomeSuggestion> out;
  for (const HomePill& pill : *deck.pills) {
    // A pill ends at its expiry, not after it: with both expiry and now at 10:00 it is already
    // skipped. One without an expiry stays.
    if (pill.expiresAt && !(*pill.expiresAt > now)) continue;
    if (auto chip = HomeSuggestion::fromPill(pill, live)) out << *chip;
  }
  return out;
}

QList<HomeSuggestion> composedChips(const HomeSuggestionInputs& in) {
  QList<HomeSuggestion> out;
  const QList<ForYouCard> cards = in.deck ? in.deck->cards : QList<ForYouCard>();
  // Unknown apps add no chip, since Gmail may well be connected; a known but empty list does add
  // it.
  if (in.apps) {
    const bool gmail = std::any_of(in.apps->begin(), in.apps->end(), [](const ConnectedApp& a) {
      return a.slug == QLatin1String("gmail") && a.connected;
    });
    if (!gmail) {
      HomeSuggestion s = composed("connect-gmail", "Connect Gmail", HomeIcon::mail, "gmail");
      s.route = AppRoutes::app(QStringLiteral("gmail"));
      s.accented = true;
      out << s;
    }
  }
  if (std::any_of(cards.begin(), cards.end(), [](const ForYouCard& c) {
        return c.kind == QLatin1String("reply_drafts") && !c.isPendingReply();
      })) {
    HomeSuggestion s =
        composed("show-drafts", "Drafted Replies, Ready for You", HomeIcon::draft, "gmail");
    s.accented = s.opensDrafts = true;
    out << s;
  }
  if (in.meetingInvites.value_or(0) > 0) {
    HomeSuggestion s = composed("show-meetings", "Accept/decline meetings",
                                HomeIcon::eventAvailable, "googlecalendar");
    s.accented = s.opensMeetings = true;
    out << s;
  }
  if (in.whatsApp && in.whatsApp->unread > 0) {
    HomeSuggestion s =
        composed("whatsapp-unread", QString::number(in.whatsApp->unread) + " unread on WhatsApp",
                 HomeIcon::chat, "whatsapp");
    s.accented = s.opensWhatsApp = true;
    out << s;
  }
  // Independent of the chip above, so both can show: with 5 unread, of which 2 new, the row reads
  // "5 unread on WhatsApp" and then "Edit chats · 2 new". With none new the label is plain and the
  // chip loses its accent.
  if (in.whatsApp) {
    const qint64 fresh = in.whatsApp->newUnread;
    HomeSuggestion s = composed(
        "whatsapp-edit-chats",
        fresh >= 1 ? "Edit chats · " + QString::number(fresh) + " new" : QString("Edit chats"),
        HomeIcon::chat, "whatsapp");
    s.route = QStringLiteral("/apps/whatsapp/chats");
    s.accented = fresh > 0;
    out << s;
  }
  for (const ForYouCard& card : cards) {
    if (!card.isPrompts()) continue;
    for (const ForYouAction& action : card.actions) {
      HomeSuggestion s =
          composed("spend-" + action.id, action.label, spendIcon(action.id), "gmail");
      // The chip carries its own copies of card and action, so a tap needs no second lookup in the
      // deck.
      s.card = card;
      s.action = action;
      out << s;
    }
    // Only the first prompts card counts, even when it has no actions. Chip ids come from the
    // action id alone, so a second card could repeat them.
    break;
  }
  HomeSuggestion summarize =
      composed("summarize-emails", "Summarize emails · 4 hours", HomeIcon::description, "gmail");
  summarize.text = QStringLiteral("Summarize my emails from the last four hours");
  HomeSuggestion plan =
      composed("plan-my-day", "Plan my day", HomeIcon::calendarMonth, "googlecalendar");
  plan.text = QStringLiteral("Help me plan my day");
  HomeSuggestion next =
      composed("whats-next", "What's coming up next?", HomeIcon::sparkle, "googlecalendar");
  next.text = QStringLiteral("What's coming up next for me today?");
  // Added without a condition, so a composed row has at least these three chips.
  out << summarize << plan << next;
  return out;
}

}  // namespace

HomeIcon homePillIcon(const QString& name) {
  static const QHash<QString, HomeIcon> kIcons = {{"wallet", HomeIcon::wallet},
                                                  {"repeat", HomeIcon::repeat},
                                                  {"refund", HomeIcon::assignmentReturn},
                                                  {"calendar", HomeIcon::calendarMonth},
                                                  {"savings", HomeIcon::savings},
                                                  {"chart", HomeIcon::trendingUp},
                                                  {"mail", HomeIcon::mail},
                                                  {"meeting", HomeIcon::eventAvailable},
                                                  {"whatsapp", HomeIcon::chat},
                                                  {"link", HomeIcon::link},
                                                  {"sparkle", HomeIcon::sparkle}};
  return kIcons.value(name, HomeIcon::chatBubble);
}

std::optional<HomeSuggestion> HomeSuggestion::fromPill(const HomePill& pill,
                                                       const QList<ForYouCard>& liveCards) {
  static const QStringList kAccented = {"drafts", "meetings", "whatsapp", "connect"};
  HomeSuggestion s;
  s.id = pill.id;
  s.label = pill.label;
  s.icon = homePillIcon(pill.icon);
  s.app = pill.app;
  s.image = pill.image;
  // The accent follows the pill's kind, not its action, so a pill of kind "drafts" is accented
  // even when its tap starts a chat.
  s.accented = kAccented.contains(pill.kind);
  s.pill = pill;
  if (const auto* chat = std::get_if<HomePillChat>(&pill.action)) {
    s.text = chat->text;
    return s;
  }
  if (const auto* card = std::get_if<HomePillCard>(&pill.action)) {
    for (const ForYouCard& c : liveCards) {
      if (c.id != card->cardId) continue;
      for (const ForYouAction& a : c.actions) {
        if (a.id != card->action) continue;
        s.card = c;
        s.action = a;
        return s;
      }
      // The card was found but lacks the named action; the search ends here rather than trying
      // another card with the same id.
      return std::nullopt;
    }
    return std::nullopt;
  }
  if (const auto* open = std::get_if<HomePillOpen>(&pill.action)) {
    const QString screen = open->screen.trimmed();
    // These three names set a flag and leave route empty; they are matched before screenRoute, so
    // it never sees them from here.
    if (screen == QLatin1String("drafts"))
      s.opensDrafts = true;
    else if (screen == QLatin1String("meetings"))
      s.opensMeetings = true;
    else if (screen == QLatin1String("whatsapp"))
      s.opensWhatsApp = true;
    else if (auto route = screenRoute(screen))
      s.route = route;
    else
      return std::nullopt;
    return s;
  }
  return std::nullopt;
}

std::optional<QString> HomeSuggestion::screenRoute(const QString& screen) {
  QString rest = screen.trimmed();
  if (rest.startsWith(QLatin1String(kScheme))) rest = rest.mid(8);
  while (rest.startsWith(QLatin1Char('/'))) rest.remove(0, 1);
  // Input made up of nothing but the scheme, slashes or spaces ends here.
  if (rest.isEmpty()) return std::nullopt;
  const QUrl uri(QLatin1String(kScheme) + rest, QUrl::StrictMode);
  if (!uri.isValid()) return std::nullopt;
  const std::optional<QString> location = deepLinkLocation(uri);
  if (!location || *location == QLatin1String("/")) return std::nullopt;
  return location;
}

QList<HomeSuggestion> homeSuggestions(const HomeSuggestionInputs& inputs) {
  if (inputs.deck && inputs.deck->pills) return served(*inputs.deck, inputs.now);
  return composedChips(inputs);
}

std::optional<QUrl> pillArtAddress(const QString& baseUrl, const QString& path) {
  if (!path.startsWith(QLatin1String(kPillArtPrefix))) return std::nullopt;
  // ".." would climb out of the pictures' folder once the address is resolved.
  if (path.contains(QLatin1String("..")) || path.contains(QLatin1Char('\\'))) return std::nullopt;
  // The prefix check guarantees that path starts with a slash, so joining the two cannot lengthen
  // the host name of a base without a trailing path.
  QUrl url(baseUrl + path, QUrl::StrictMode);
  const QUrl base(baseUrl);
  // Host, port and scheme must all match the base, so a picture is requested from the same server
  // or not at all.
  if (!url.isValid() || url.host() != base.host() || url.port() != base.port() ||
      url.scheme() != base.scheme())
    return std::nullopt;
  return url;
}
