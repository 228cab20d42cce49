#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QThreadPool>
#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "core/utils/clock.h"
#include "core/utils/json_types.h"
#include "core/utils/preference_store.h"
#include "features/for_you/domain/for_you_deck.h"

class AccountCleanup;

// The last deck of each user, kept in the preferences so it shows at once on the next start, and
// the cards the user removed since it was written. Without a store every operation does nothing
// and reads give none.
//
// "brivo.foryou.deck.<uid>": {"uid": the uid, "deck": the reply body as received, with its first
// kKeptCards cards and pills only, each no longer than kKeptItemBytes, and nothing the deck does
// not read};
// "brivo.foryou.retired.<uid>": the ids of the cards removed locally, in order.
class ForYouCache {
 public:
  static constexpr auto kPrefix = "brivo.foryou.";
  // Cards kept for the next start: more than the screens show before the fresh deck comes.
  static constexpr int kKeptCards = 50;
  // The preferences file is rewritten whole at every change of any setting: a card or pill whose
  // text is longer than this (as UTF-8 JSON) is not kept, and the fresh deck brings it.
  static constexpr int kKeptItemBytes = 16 * 1024;

  // With a pool, the deck is written out there, not on the caller's thread.
  ForYouCache(std::shared_ptr<PreferenceStore> store, std::shared_ptr<Clock> clock = nullptr,
              std::shared_ptr<QThreadPool> pool = nullptr)
      : store_(std::move(store)), clock_(std::move(clock)), pool_(std::move(pool)) {}

  static QString deckKey(const QString& uid);
  static QString retiredKey(const QString& uid);

  // The user's deck as stored, without its retired cards, the cards expired by now and the pills
  // expired by now; never refreshing. None for a missing, unreadable or foreign entry.
  std::optional<ForYouDeck> read(const QString& uid) const;
  // Keeps the body, cut as above, as the user's deck; the retired list goes, as the new deck
  // reflects it. A deck the same as the stored one is not written again, and of writes that
  // overlap only the last asked for is kept.
  QCoro::Task<> write(QString uid, Json body);
  // Adds the card to the user's retired list (once).
  QCoro::Task<> retire(QString uid, QString cardId);
  QCoro::Task<> unretire(QString uid, QString cardId);
  // Removes every key beginning "brivo.foryou.": the decks and retired lists of every user.
  QCoro::Task<> clear();

 private:
  std::shared_ptr<PreferenceStore> store_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<QThreadPool> pool_;
  quint64 writes_ = 0;
};

// Over the shared preferences (none when no store is bound) and the clock.
extern const Provider<ForYouCache> forYouCacheProvider;

// Has the wipe of a leaving user forget the For You deck and retired cards of every user.
void registerForYouCleanup(AccountCleanup& cleanup);
