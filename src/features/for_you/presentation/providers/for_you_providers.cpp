/*
 * Holds the user's For You deck and what is derived from it: the visible cards, the clock and the
 * count of meeting invites. ForYouNotifier shows the cached deck or loads one, and its loads go
 * through fetch(), which writes the cache and parses on the pool. Its coroutines take a stamp
 * before they wait and check it afterwards, so a late reply for another user or a destroyed
 * notifier does not change the deck. Some actions remove their card before the reply comes, and
 * restore() puts it back if the request fails.
 */
#include "features/for_you/presentation/providers/for_you_providers.h"

#include "core/analytics/analytics.h"
#include "core/analytics/product_events.h"
#include "core/di/core_providers.h"
#include "core/di/work_pool.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/platform/app_lifecycle.h"
#include "core/utils/pool_work.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/apps/presentation/providers/inbox_controls_provider.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/for_you/data/for_you_api.h"
#include "features/for_you/data/for_you_cache.h"

namespace {

// The status of a service error; none for any other error.
std::optional<int> serviceStatus(const std::exception_ptr& error) {
  return readError<std::optional<int>>(
      error,
      [](const std::exception& e) -> std::optional<int> {
        if (const auto* api = dynamic_cast<const ApiException*>(&e)) return api->status();
        return std::nullopt;
      },
      std::nullopt);
}

QString serviceMessage(const std::exception_ptr& error) {
  return readError<QString>(
      error,
      [](const std::exception& e) {
        // Only an AppException carries a message meant to be passed on; any other error gives the
        // fallback text.
        if (const auto* app = dynamic_cast<const AppException*>(&e)) return app->message();
        return QString::fromLatin1(kFallbackErrorText);
      },
      QString::fromLatin1(kFallbackErrorText));
}

// A fetched body read as a deck, and whether it reads as the deck shown when the read began.
struct ReadDeck {
  ForYouDeck deck;
  bool same = false;
};

// Pure work on values, for the pool: a deck of thousands of cards takes a good part of a second to
// read, and comparing it with the deck shown many frames more.
ReadDeck readDeck(const Json& body, const std::optional<ForYouDeck>& shown) {
  ReadDeck read{ForYouDeck::fromJson(body)};
  // False when no deck was shown, so a first deck is never taken for a repeat.
  read.same = shown && read.deck == *shown;
  return read;
}

// Cards acted on in these styles leave before the service replies, so act() has to put them back
// on failure.
bool removesAtOnce(ForYouActionStyle style) {
  return style == ForYouActionStyle::dismiss || style == ForYouActionStyle::snooze ||
         style == ForYouActionStyle::answer;
}

}  // namespace

// ---- the deck

ForYouNotifier::ForYouNotifier(Ref& ref)
    : ref_(ref),
      uid_(ref.watchState(currentUidProvider)),
      api_(ref.watch(forYouApiProvider)),
      cache_(ref.watch(forYouCacheProvider)),
      pool_(ref.watch(workPoolProvider)) {
  if (uid_) {
    if (std::optional<ForYouDeck> cached = cache_->read(*uid_)) {
      showDeck(AsyncValue<ForYouDeck>::data(std::move(*cached)));
      // The cached deck shows first; the fresh one follows on the next turn.
      QMetaObject::invokeMethod(
          this, [this] { detach(refresh(), "refresh the For You deck"); }, Qt::QueuedConnection);
      return;
    }
  }
  // Reached without a user or without a cached deck; there is no older deck to show meanwhile.
  detach(firstLoad(stamp()), "load the For You deck");
}

const NotifierProvider<ForYouNotifier> forYouProvider([](Ref& ref) {
  return std::make_shared<ForYouNotifier>(ref);
});

bool ForYouNotifier::stillCurrent(const Stamp& stamp) const {
  // Reads the user as of now. uid_ was taken at construction and would not reveal a switch.
  return ref_.container().readState(currentUidProvider) == stamp.uid;
}

void ForYouNotifier::showDeck(AsyncValue<ForYouDeck> next) {
  // fetch() compares this count to notice a change made during its read, so a deck set without
  // going through here would be missed.
  ++shownChanges_;
  setState(std::move(next));
}

QCoro::Task<ForYouNotifier::Fetched> ForYouNotifier::fetch(Stamp stamp) {
  // Copied into the coroutine before the first wait, since the notifier and its members may be
  // gone after it.
  auto api = api_;
  auto cache = cache_;
  auto pool = pool_;
  Json body = co_await api->deckBody();
  // Checked before writing, so a body fetched before a user switch is not stored afterwards.
  if (stamp.uid && stamp.alive && stillCurrent(stamp)) co_await cache->write(*stamp.uid, body);
  std::optional<ForYouDeck> shown;
  quint64 changes = 0;
  // The snapshot and the count are taken together, with no wait between them, so the count belongs
  // to exactly this deck.
  if (stamp.alive) {
    if (const ForYouDeck* deck = state().valueOrNull()) shown = *deck;
    changes = shownChanges_;
  }
  auto reading = onPool<ReadDeck>(
      pool, [body = std::move(body), shown = std::move(shown)] { return readDeck(body, shown); });
  ReadDeck read = co_await std::move(reading);
  Fetched fetched{std::move(read.deck)};
  // Being equal to the snapshot is not enough. If the count was 7 at the snapshot and a card was
  // removed during the read, it is now 8: the fetched deck differs from the one on screen and has
  // to be shown.
  fetched.unchanged = read.same && stamp.alive && changes == shownChanges_;
  co_return fetched;
}

QCoro::Task<> ForYouNotifier::firstLoad(Stamp stamp) {
  const auto load = [this, &stamp] { return fetch(stamp); };
  auto [fetched, failure] = co_await settle(load);
  // alive has to be tested first, because stillCurrent reads a member of the notifier.
  if (!stamp.alive || !stillCurrent(stamp)) co_return;
  if (failure)
    showDeck(state().failed(failure));
  else
    showDeck(AsyncValue<ForYouDeck>::data(std::move(fetched->deck)));
}

QCoro::Task<> ForYouNotifier::refresh() {
  return refreshes_.run([this] { return fetchAgain(); });
}

QCoro::Task<> ForYouNotifier::fetchAgain() {
  const Stamp now = stamp();
  const auto load = [this, &now] { return fetch(now); };
  auto [fetched, failure] = co_await settle(load);
  if (!now.alive || !stillCurrent(now)) co_return;
  if (failure) {
    // The deck on screen stays; only where there is none does the error show.
    if (state().hasValue()) co_return;
    showDeck(AsyncValue<ForYouDeck>::error(failure));
    co_return;
  }
  // The same deck again (most refreshes) leaves every view as it is.
  if (fetched->unchanged) co_return;
  showDeck(AsyncValue<ForYouDeck>::data(std::move(fetched->deck)));
}

qsizetype ForYouNotifier::positionOf(const QString& cardId) const {
  const ForYouDeck* deck = state().valueOrNull();
  if (!deck) return -1;
  for (qsizetype i = 0; i < deck->cards.size(); ++i)
    if (deck->cards[i].id == cardId) return i;
  return -1;
}

void ForYouNotifier::remove(const QString& cardId) {
  // A card that is not in the deck ends the call here, so removing it twice is harmless; act()
  // relies on this when it removes again after the reply.
  const qsizetype at = positionOf(cardId);
  if (at < 0) return;
  if (uid_) detach(cache_->retire(*uid_, cardId), "retire a For You card");
  QList<ForYouCard> cards = state().value().cards;
  cards.removeAt(at);
  showDeck(AsyncValue<ForYouDeck>::data(state().value().copyWith(std::move(cards))));
}

void ForYouNotifier::restore(const ForYouCard& card, qsizetype position) {
  // A refresh during the request may have brought the card back already; inserting it again would
  // show it twice.
  if (!state().hasValue() || positionOf(card.id) >= 0) return;
  if (uid_) detach(cache_->unretire(*uid_, card.id), "bring a For You card back");
  QList<ForYouCard> cards = state().value().cards;
  // The deck may have changed since the position was taken: 5 in a deck of 3 inserts at the end,
  // and -1, for a card that was not found, inserts at the front.
  cards.insert(std::clamp<qsizetype>(position, 0, cards.size()), card);
  showDeck(AsyncValue<ForYouDeck>::data(state().value().copyWith(std::move(cards))));
}

QCoro::Task<std::optional<ForYouOutcome>> ForYouNotifier::act(ForYouCard card, ForYouAction action,
                                                              bool without) {
  const Stamp started = stamp();
  // Taken before the removal, after which it would be -1.
  const qsizetype position = positionOf(card.id);
  if (removesAtOnce(action.style)) remove(card.id);

  auto api = api_;
  const auto run = [&api, &card, &action, without] {
    return api->act(card.id, action.id, without);
  };
  auto [reply, failure] = co_await settle(run);
  // The deck this action belonged to is gone, so even a failure ends quietly as dropped instead of
  // being thrown.
  if (!started.alive || !stillCurrent(started)) co_return ForYouDropped{};
  if (failure) {
    if (serviceStatus(failure) == 404) {
      // The card no longer exists on the service: it stays away.
      remove(card.id);
      co_return ForYouGone{serviceMessage(failure)};
    }
    // Does nothing for a style that left the card in place, since the card is then still found.
    restore(card, position);
    std::rethrow_exception(failure);
  }

  std::optional<ForYouOutcome> outcome = std::move(*reply);
  // No outcome means no further change: a card removed at the start stays away, any other stays
  // where it is.
  if (!outcome) co_return outcome;
  if (std::holds_alternative<ForYouDismissed>(*outcome) ||
      std::holds_alternative<ForYouSnoozed>(*outcome)) {
    remove(card.id);
  } else if (const auto* answered = std::get_if<ForYouAnswered>(&*outcome)) {
    remove(card.id);
    // The replacement takes the answered card's place.
    if (answered->card) restore(*answered->card, position);
  } else if (const auto* task = std::get_if<ForYouTask>(&*outcome)) {
    if (!task->stays) remove(card.id);
  } else if (std::holds_alternative<ForYouConnect>(*outcome)) {
    // The card waits for the connection: back where it was.
    restore(card, position);
  }
  co_return outcome;
}

QCoro::Task<> ForYouNotifier::dismiss(ForYouCard card) {
  const Stamp started = stamp();
  const qsizetype position = positionOf(card.id);
  remove(card.id);
  auto api = api_;
  const auto run = [&api, &card] { return api->dismiss(card.id); };
  const auto [failure] = co_await settle(run);
  // A 404 counts as success, since the card is gone from the service as well. Other failures reach
  // the caller only while this deck is still the current one.
  if (!failure || !started.alive || !stillCurrent(started) || serviceStatus(failure) == 404)
    co_return;
  restore(card, position);
  std::rethrow_exception(failure);
}

void ForYouNotifier::dropAction(const QString& actionId) {
  const ForYouDeck* deck = state().valueOrNull();
  if (!deck) return;
  QList<ForYouCard> cards;
  for (const ForYouCard& card : deck->cards) {
    QList<ForYouAction> kept = card.actions;
    kept.removeIf([&actionId](const ForYouAction& a) { return a.id == actionId; });
    // Cards without the action are passed on as they are. The cache is not touched, so this
    // changes only the deck held here.
    cards.append(kept.size() == card.actions.size() ? card : card.copyWith(std::move(kept)));
  }
  showDeck(AsyncValue<ForYouDeck>::data(deck->copyWith(std::move(cards))));
}

QCoro::Task<> ForYouNotifier::regenerate() {
  const Stamp started = stamp();
  auto api = api_;
  // Read before the first wait, because ref_ may not be used once the notifier is gone.
  auto analytics = ref_.read(analyticsProvider);
  // Not settled, unlike the loads above: a failure here or in the fetch below goes to the caller
  // and leaves the deck as it was.
  co_await api->refresh();
  track(*analytics, QStringLiteral("for_you_refreshed"));
  if (!started.alive || !stillCurrent(started)) co_return;
  // unchanged is ignored on purpose: the deck shown next differs by the flag set in copyWith even
  // when the cards are the same.
  Fetched fetched = co_await fetch(started);
  if (!started.alive || !stillCurrent(started)) co_return;
  // The service keeps working on the new deck; a later refresh brings it.
  showDeck(AsyncValue<ForYouDeck>::data(fetched.deck.copyWith(std::nullopt, true)));
}

// ---- time

const Provider<ForYouTimeSource> forYouNowProvider([](Ref& ref) {
  return std::make_shared<ForYouTimeSource>(
      [clock = ref.watch(clockProvider)] { return clock->now(); });
});

ForYouClock::ForYouClock(Ref& ref) : now_(*ref.watch(forYouNowProvider)) {
  // Set before the timer starts, so readers have a time before the first tick.
  setState(now_());
  tick_ = ref.read(clockProvider)->repeating(kTick, [this] { setState(now_()); });
  // Brings the time up to date on return to the app instead of waiting for the next tick. With
  // this as context, the connection ends with the clock.
  QObject::connect(ref.read(appLifecycleProvider).get(), &AppLifecycle::stateChanged, this,
                   [this](AppLifecycleState state) {
                     if (state == AppLifecycleState::resumed) setState(now_());
                   });
}

const NotifierProvider<ForYouClock> forYouClockProvider(
    [](Ref& ref) { return std::make_shared<ForYouClock>(ref); }, Lifetime::whileWatched);

// Keeps the order of the deck and leaves out prompts, cards not live at that time and cards whose
// meeting is over.
QList<ForYouCard> visibleForYouCards(const QList<ForYouCard>& cards, const QDateTime& now) {
  QList<ForYouCard> visible;
  for (const ForYouCard& card : cards)
    if (!card.isPrompts() && card.liveAt(now) && card.phaseAt(now) != MeetingPhase::over)
      visible.append(card);
  return visible;
}

const Provider<QList<ForYouCard>> forYouCardsProvider(
    [](Ref& ref) {
      const AsyncValue<ForYouDeck> deck = ref.watchState(forYouProvider);
      // Watching the clock lets a card drop out as time passes, without a new deck.
      const QDateTime now = ref.watchState(forYouClockProvider);
      const ForYouDeck* shown = deck.valueOrNull();
      return shown ? visibleForYouCards(shown->cards, now) : QList<ForYouCard>();
    },
    Lifetime::whileWatched);

// ---- meeting invites

MeetingInvitesNotifier::MeetingInvitesNotifier(Ref& ref) {
  (void)ref.watchState(forYouProvider);
  // The deck watched above is not read; a change in it just makes the count start over.
  const AsyncValue<QList<ConnectedApp>> apps = ref.watchState(appsProvider);
  bool calendar = false;
  if (const QList<ConnectedApp>* list = apps.valueOrNull())
    for (const ConnectedApp& app : *list)
      calendar = calendar || (app.slug == QLatin1String("googlecalendar") && app.connected);
  // Also the case while the apps are loading or have failed, since there is then no list: the
  // count is 0 and the service is not asked. A later change of the apps builds this again.
  if (!calendar) {
    setData(0);
    return;
  }
  auto api = ref.read(forYouApiProvider);
  const auto count = [api] { return api->meetingInvites(); };
  detach(load(count), "count the meeting invites");
}

const NotifierProvider<MeetingInvitesNotifier> meetingInvitesProvider(
    [](Ref& ref) { return std::make_shared<MeetingInvitesNotifier>(ref); }, Lifetime::whileWatched);

// ---- places

const NotifierProvider<ValueHolder<int>> forYouIndexProvider([](Ref&) {
  return std::make_shared<ValueHolder<int>>(0);
});

const NotifierProvider<ValueHolder<HomeDeckPlace>> homeDeckPlaceProvider([](Ref& ref) {
  (void)ref.watchState(currentUidProvider);
  // Watching the user above gives a fresh place after a switch of user; forYouIndexProvider
  // watches nothing and has no such reset.
  return std::make_shared<ValueHolder<HomeDeckPlace>>();
});

const Provider<ForYouComposeHook> forYouComposeHookProvider([](Ref&) {
  return std::make_shared<ForYouComposeHook>();
});

void registerForYouInboxRefresh(InboxSwitchedOffHook& hook) {
  // Assigning run replaces whatever the hook held before. A deck that does not exist is not
  // created for the reload.
  hook.run = [](ProviderContainer& container) {
    if (auto* deck = container.existing(forYouProvider))
      detach(deck->refresh(), "reload the For You deck after an inbox switch");
  };
}
