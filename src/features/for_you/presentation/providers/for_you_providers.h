#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "core/di/refresh_gate.h"
#include "core/utils/clock.h"
#include "features/for_you/domain/for_you_deck.h"
#include "features/for_you/domain/for_you_outcome.h"

class ForYouApi;
class QThreadPool;
class ForYouCache;
struct InboxSwitchedOffHook;

// The user's For You deck, the one source of it in the application: the cached deck at once,
// then a fresh one from the service; card actions and dismissals remove a card before the
// service answers and put it back where it was when the call fails. A result applies only while
// the deck state is still the one it was started for (the same notifier, for the same signed-in
// user); anything later is dropped.
class ForYouNotifier final : public AsyncNotifier<ForYouDeck> {
  Q_OBJECT
 public:
  explicit ForYouNotifier(Ref& ref);

  // Fetches the deck again, one fetch at a time (a burst of asks makes one more after the one on
  // its way). Never fails: a failure behind a shown deck changes nothing.
  QCoro::Task<> refresh();
  // Runs one action of a card; dismiss, snooze and answer remove the card at once. A 404 gives
  // ForYouGone (the card stays away), a result for another deck state ForYouDropped; any other
  // failure puts the card back and is rethrown.
  QCoro::Task<std::optional<ForYouOutcome>> act(ForYouCard card, ForYouAction action,
                                                bool without = false);
  // Removes the card at once; puts it back and rethrows when the service refuses (a 404 leaves
  // it away).
  QCoro::Task<> dismiss(ForYouCard card);
  // Drops the action from every card that has it, here only; a later fetch brings it back if the
  // service still offers it.
  void dropAction(const QString& actionId);
  // Asks the service to rebuild the deck, then shows the fetched deck as refreshing. Failures
  // reach the caller.
  QCoro::Task<> regenerate();

  const std::optional<QString>& uid() const { return uid_; }

 private:
  // What a result must still match to apply: this notifier, and the signed-in user.
  struct Stamp {
    LifetimeGuard::Token alive;
    std::optional<QString> uid;
  };
  Stamp stamp() const { return {lifetime(), uid_}; }
  // Whether the signed-in user is still the stamp's; ask only while the stamp is alive.
  bool stillCurrent(const Stamp& stamp) const;
  // A fetched deck, read off the window's thread; unchanged when it is the deck shown now.
  struct Fetched {
    ForYouDeck deck;
    bool unchanged = false;
  };
  QCoro::Task<Fetched> fetch(Stamp stamp);
  // Every change of the deck state goes through here, so a fetch knows whether the deck it
  // compared with is still the one shown.
  void showDeck(AsyncValue<ForYouDeck> next);
  QCoro::Task<> firstLoad(Stamp stamp);
  QCoro::Task<> fetchAgain();
  qsizetype positionOf(const QString& cardId) const;
  void remove(const QString& cardId);
  void restore(const ForYouCard& card, qsizetype position);

  Ref& ref_;
  std::optional<QString> uid_;
  std::shared_ptr<ForYouApi> api_;
  std::shared_ptr<ForYouCache> cache_;
  std::shared_ptr<QThreadPool> pool_;
  quint64 shownChanges_ = 0;
  RefreshGate refreshes_;
};

extern const NotifierProvider<ForYouNotifier> forYouProvider;

// The current time as For You reads it; the application's clock unless a test binds another.
using ForYouTimeSource = std::function<QDateTime()>;
extern const Provider<ForYouTimeSource> forYouNowProvider;

// For You time: re-read every 30 seconds and when the application comes back to the front, so
// expired cards and finished meetings leave without a fetch.
class ForYouClock final : public Notifier<QDateTime> {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kTick = std::chrono::seconds(30);
  explicit ForYouClock(Ref& ref);

 private:
  ForYouTimeSource now_;
  TimerHandle tick_;
};

extern const NotifierProvider<ForYouClock> forYouClockProvider;

// The visible deck: the cards of the deck (none while it loads or failed) that are not spending
// prompts, not expired and not finished meetings at For You time.
extern const Provider<QList<ForYouCard>> forYouCardsProvider;
QList<ForYouCard> visibleForYouCards(const QList<ForYouCard>& cards, const QDateTime& now);

// The pending meeting invites: asked of the service only while Google Calendar is connected,
// else 0. Fetched again when the deck or the apps change, or when invalidated.
class MeetingInvitesNotifier final : public AsyncNotifier<int> {
  Q_OBJECT
 public:
  explicit MeetingInvitesNotifier(Ref& ref);
};

extern const NotifierProvider<MeetingInvitesNotifier> meetingInvitesProvider;

// A value that its holder sets.
template <class T>
class ValueHolder : public Notifier<T> {
 public:
  explicit ValueHolder(T initial = T{}) : Notifier<T>(std::move(initial)) {}
  void set(T next) { this->setState(std::move(next)); }
};

// The page the For You screen shows.
extern const NotifierProvider<ValueHolder<int>> forYouIndexProvider;
// The home carousel's place; back to the start when the signed-in user changes.
extern const NotifierProvider<ValueHolder<HomeDeckPlace>> homeDeckPlaceProvider;

// What a For You action with a ready text needs of the home composer: the composer opened next
// takes the text. The conversations feature fills it at start-up; empty, the text is dropped.
struct ForYouComposeHook {
  std::function<void(ProviderContainer&, const QString& text)> prefill;
};
extern const Provider<ForYouComposeHook> forYouComposeHookProvider;

// Turning an inbox switch off makes the service clear the cards it made from that mail: the deck
// loads again when it exists.
void registerForYouInboxRefresh(InboxSwitchedOffHook& hook);
