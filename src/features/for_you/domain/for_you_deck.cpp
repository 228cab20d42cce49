/*
 * Reads the deck of cards and pills from JSON and finds the user's place in it again after the
 * cards change. Entries that do not parse are dropped one by one, so a bad card or pill does not
 * cost the rest. Reading passes the cards through groupInbox, which gathers inbox cards into one
 * run; ForYouDeck::copyWith takes a new list exactly as given, so its caller is responsible for
 * the order.
 */
#include "features/for_you/domain/for_you_deck.h"

#include <algorithm>

#include "features/for_you/domain/for_you_reading.h"

namespace {

// needsOk first, no tier last.
int tierRank(const std::optional<ForYouTier>& tier) { return tier ? int(*tier) : 5; }

}  // namespace

// Each type requires all of its own texts. An unknown type or a blank text gives none, which makes
// HomePill::tryParse drop the whole pill.
std::optional<HomePillAction> parseHomePillAction(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const QString type = for_you_reading::trimmed(value, "type");
  if (type == QLatin1String("chat")) {
    const QString text = for_you_reading::trimmed(value, "text");
    if (text.isEmpty()) return std::nullopt;
    return HomePillChat{text};
  }
  if (type == QLatin1String("card")) {
    const QString cardId = for_you_reading::trimmed(value, "cardId");
    const QString action = for_you_reading::trimmed(value, "action");
    if (cardId.isEmpty() || action.isEmpty()) return std::nullopt;
    return HomePillCard{cardId, action};
  }
  if (type == QLatin1String("open")) {
    const QString screen = for_you_reading::trimmed(value, "screen");
    if (screen.isEmpty()) return std::nullopt;
    return HomePillOpen{screen};
  }
  return std::nullopt;
}

std::optional<HomePill> HomePill::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto action = parseHomePillAction(for_you_reading::valueAt(value, "action"));
  const QString id = for_you_reading::trimmed(value, "id");
  const QString label = for_you_reading::trimmed(value, "label");
  if (!action || id.isEmpty() || label.isEmpty()) return std::nullopt;
  // The values are matched by position, so their order has to follow the struct's. A blank kind or
  // icon is accepted here, unlike a blank id or label.
  return HomePill{id,
                  for_you_reading::trimmed(value, "kind"),
                  label,
                  for_you_reading::trimmed(value, "icon"),
                  std::move(*action),
                  for_you_reading::trimmedOrNone(value, "app"),
                  HomePillImage::tryParse(for_you_reading::valueAt(value, "image")),
                  readDateOrNull(value, "expiresAt"),
                  for_you_reading::trimmedOrNone(value, "reason")};
}

bool HomePill::isLiveAt(const QDateTime& now) const { return !expiresAt || *expiresAt > now; }

size_t qHash(const HomePill& pill, size_t seed) { return qHashMulti(seed, pill.id, pill.label); }

// The run starts where the first inbox card stood. For mail, inbox suggest, travel, inbox needsOk
// the position is 1, and the result is mail, needsOk, suggest, travel. Without inbox cards the
// list comes back unchanged.
QList<ForYouCard> groupInbox(QList<ForYouCard> cards) {
  const auto isInbox = [](const ForYouCard& c) { return c.category == ForYouCategory::inbox; };
  const auto first = std::find_if(cards.begin(), cards.end(), isInbox);
  if (first == cards.end()) return cards;
  // Taken before the cards are moved out. All cards ahead of this position are non-inbox, so the
  // same number also splits the others correctly below.
  const qsizetype at = first - cards.begin();
  QList<ForYouCard> inbox;
  QList<ForYouCard> others;
  for (ForYouCard& card : cards) (isInbox(card) ? inbox : others).append(std::move(card));
  // Stable, so cards of equal tier keep the order they arrived in. tierRank uses the enum's
  // numeric values, 0 to 4, with 5 for no tier, so reordering or extending ForYouTier affects this
  // sort.
  std::stable_sort(inbox.begin(), inbox.end(), [](const ForYouCard& a, const ForYouCard& b) {
    return tierRank(a.tier) < tierRank(b.tier);
  });
  QList<ForYouCard> grouped = others.mid(0, at);
  grouped.append(inbox);
  grouped.append(others.mid(at));
  return grouped;
}

ForYouDeck ForYouDeck::fromJson(const Json& value) {
  ForYouDeck deck;
  if (!value.is_object()) return deck;
  if (const Json* cards = for_you_reading::listAt(value, "cards")) {
    for (const Json& item : *cards)
      if (auto card = ForYouCard::tryParse(item)) deck.cards.append(std::move(*card));
    deck.cards = groupInbox(std::move(deck.cards));
  }
  deck.refreshing = readBool(value, "refreshing");
  // Pills are assigned only when the key holds a list. A missing key leaves the deck's default,
  // while an empty list is stored as an empty list.
  if (const Json* pills = for_you_reading::listAt(value, "pills")) {
    QList<HomePill> read;
    for (const Json& item : *pills)
      if (auto pill = HomePill::tryParse(item)) read.append(std::move(*pill));
    deck.pills = std::move(read);
  }
  return deck;
}

// An argument of none keeps the current value. Pills have no argument and are carried over.
ForYouDeck ForYouDeck::copyWith(std::optional<QList<ForYouCard>> nextCards,
                                std::optional<bool> nextRefreshing) const {
  ForYouDeck copy = *this;
  if (nextCards) copy.cards = std::move(*nextCards);
  if (nextRefreshing) copy.refreshing = *nextRefreshing;
  return copy;
}

HomeDeckPlace HomeDeckPlace::copyWith(std::optional<QString> nextCardId,
                                      std::optional<int> nextIndex,
                                      std::optional<bool> nextTouched) const {
  HomeDeckPlace copy = *this;
  // None means keep, so a card id can be replaced through this call but not cleared.
  if (nextCardId) copy.cardId = std::move(nextCardId);
  if (nextIndex) copy.index = *nextIndex;
  if (nextTouched) copy.touched = *nextTouched;
  return copy;
}

// The remembered card is followed to its new position; the index is used only when that card is
// gone. With index 4 and three ids left, the result is 2. The stored index is not updated.
int HomeDeckPlace::indexIn(const QStringList& ids) const {
  // Has to come first: with no ids the upper bound below would be -1, and std::clamp requires the
  // lower bound not to exceed the upper.
  if (ids.isEmpty()) return 0;
  if (cardId) {
    const qsizetype at = ids.indexOf(*cardId);
    if (at >= 0) return int(at);
  }
  return std::clamp(index, 0, int(ids.size() - 1));
}
