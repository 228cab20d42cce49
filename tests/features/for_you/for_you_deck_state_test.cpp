// The deck state over the fake service: the cached deck first, optimistic removals put back on
// failure, results dropped once another user signed in, the visible deck on the For You clock and
// the meeting-invite count.
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/for_you/data/for_you_cache.h"
#include "features/for_you/presentation/providers/for_you_providers.h"
#include "for_you_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

// Keys in extra replace the card's own top-level keys or are added to them, so a test can give a
// kind, an expiry or other actions without writing the whole card.
Json card(const std::string& id, Json extra = Json::object()) {
  Json value = {{"id", id},
                {"title", "Card " + id},
                {"actions",
                 {{{"id", "snooze"}, {"label", "Later"}, {"style", "snooze"}},
                  {{"id", "go"}, {"label", "Go"}, {"style", "primary"}}}}};
  value.update(extra);
  return value;
}

class ForYouDeckStateTest : public ForYouServiceFixture {
 protected:
  void SetUp() override {
    home.setDeck({{"cards", {card("a"), card("b"), card("c")}}, {"pills", Json::array()}});
    start();
  }

  // Keeps the provider alive for the whole test and waits for the first load to end. A failed load
  // ends the wait too, so a test of errors can use this as well.
  ForYouNotifier& deck() {
    kept.push_back(container->keep(forYouProvider));
    ForYouNotifier& notifier = *container->read(forYouProvider);
    EXPECT_TRUE(runUntil([&] { return !state().isLoading(); }));
    return notifier;
  }
  AsyncValue<ForYouDeck> state() { return container->readState(forYouProvider); }
  QStringList ids() {
    QStringList out;
    // The deck is read through a pointer into this value, so the value needs a name that outlives
    // the loop. While loading, or after an error with no deck, the list is empty.
    const AsyncValue<ForYouDeck> now = state();
    if (const ForYouDeck* shown = now.valueOrNull())
      for (const ForYouCard& c : shown->cards) out << c.id;
    return out;
  }
  // Returns a copy, so a test can still act on the card after it has left the deck. A missing card
  // throws and ends the test there.
  ForYouCard shown(const QString& id) {
    for (const ForYouCard& c : state().value().cards)
      if (c.id == id) return c;
    throw std::runtime_error("no such card on screen");
  }
  ForYouAction actionOf(const ForYouCard& c, const QString& id) {
    for (const ForYouAction& a : c.actions)
      if (a.id == id) return a;
    throw std::runtime_error("no such action");
  }
  // A held response is not sent until releaseHeld, which lets a test look at the deck while the
  // request is still under way.
  static FakeService::Response held(FakeService::Response response) {
    response.hold = true;
    return response;
  }
};

TEST_F(ForYouDeckStateTest, ShowsTheCachedDeckAtOnceThenTheFreshOne) {
  ForYouCache cache(prefs, clock);
  await(cache.write("u1", Json{{"cards", {card("cached")}}}));
  await(cache.retire("u1", "old"));
  // The helper deck() is not used here because it runs the event loop. The cached deck has to be
  // there on the first read, before any request has gone out.
  kept.push_back(container->keep(forYouProvider));
  EXPECT_EQ(ids(), QStringList{"cached"});
  EXPECT_EQ(service.count("GET", "/v1/foryou"), 0);
  ASSERT_TRUE(runUntil([&] { return ids().size() == 3; }));
  EXPECT_EQ(service.count("GET", "/v1/foryou"), 1);
  // The fresh deck is kept for the next start, and the retired list went with the old one.
  EXPECT_EQ(cache.read("u1")->cards.size(), 3);
  EXPECT_FALSE(prefs->contains(ForYouCache::retiredKey("u1")));
}

TEST_F(ForYouDeckStateTest, AFailedFetchShowsOnlyWhereNoDeckIsShown) {
  // Nothing is cached, so this failure has no deck to fall back on and becomes the state. The
  // second failure below finds three cards on screen and leaves them there without an error.
  service.enqueue("GET", "/v1/foryou", failure(500, "Down."));
  ForYouNotifier& notifier = deck();
  ASSERT_TRUE(state().hasError());
  EXPECT_FALSE(state().hasValue());
  call(notifier.refresh());
  EXPECT_EQ(ids(), (QStringList{"a", "b", "c"}));
  service.enqueue("GET", "/v1/foryou", failure(500));
  call(notifier.refresh());
  EXPECT_FALSE(state().hasError());
  EXPECT_EQ(ids(), (QStringList{"a", "b", "c"}));
}

TEST_F(ForYouDeckStateTest, ASnoozeThatFailsPutsTheCardBackWhereItWas) {
  ForYouNotifier& notifier = deck();
  const ForYouCard b = shown("b");
  service.enqueue("POST", "/v1/foryou/b/actions/snooze", held(failure(500, "Try later.")));
  bool threw = false;
  // The coroutine uses the captures of this lambda after it suspends, so the lambda is a named
  // local that lives until call returns.
  const auto run = [&]() -> QCoro::Task<> {
    try {
      co_await notifier.act(b, actionOf(b, "snooze"));
    } catch (const ApiException&) {
      threw = true;
    }
  };
  // The second argument runs again and again while the task is pending. The condition waits until
  // the request has arrived and b is off the screen, and only then lets the failure through.
  call(run(), [&] {
    if (service.count("POST", "/v1/foryou/b/actions/snooze") == 1 && ids().size() == 2) {
      EXPECT_EQ(ids(), (QStringList{"a", "c"}));
      EXPECT_EQ(prefs->getStringList(ForYouCache::retiredKey("u1")), QStringList{"b"});
      service.releaseHeld();
    }
  });
  EXPECT_TRUE(threw);
  EXPECT_EQ(ids(), (QStringList{"a", "b", "c"}));
  // The retired list is undone together with the deck. If b stayed in it, the next start from the
  // cache would hide a card whose snooze had failed.
  EXPECT_EQ(prefs->getStringList(ForYouCache::retiredKey("u1")), QStringList{});
}

TEST_F(ForYouDeckStateTest, ACardTheServiceNoLongerHasIsGoneForGood) {
  ForYouNotifier& notifier = deck();
  const ForYouCard b = shown("b");
  // The service loses b while the notifier still shows it, so the action meets a 404. That is
  // returned as an outcome, not thrown, and b is not put back.
  home.setDeck({{"cards", {card("a"), card("c")}}});
  const auto outcome = call(notifier.act(b, actionOf(b, "go")));
  EXPECT_EQ(outcome, ForYouOutcome(ForYouGone{"That card is gone."}));
  EXPECT_EQ(ids(), (QStringList{"a", "c"}));
}

// One row of the table: the action taken on b in the deck a, b, c and the service's reply to it.
// The name becomes part of the test name, so it may hold only letters, digits and underscores.
struct DeckOutcomeCase {
  const char* name;
  const char* action;
  Json reply;
  QStringList ids;  // the deck afterwards
};

// The rows differ in what happens to b. A replacement takes its place in the middle, an answer
// without a card removes it, and a task keeps it only with "stays". A snooze answered with
// "connect" is undone, because the card was already taken off when the call began. An empty reply
// changes nothing.
std::vector<DeckOutcomeCase> deckOutcomeCases() {
  return {
      {"AnsweredWithAReplacement",
       "go",
       {{"kind", "answered"}, {"card", card("b2")}},
       {"a", "b2", "c"}},
      {"AnsweredWithoutACard", "go", {{"kind", "answered"}}, {"a", "c"}},
      {"TaskThatStays",
       "go",
       {{"kind", "task"}, {"conversationId", "c9"}, {"stays", true}},
       {"a", "b", "c"}},
      {"TaskThatGoes", "go", {{"kind", "task"}, {"conversationId", "c9"}}, {"a", "c"}},
      {"ConnectBringsASnoozeBack",
       "snooze",
       {{"kind", "connect"}, {"need", {{"accountId", "x"}, {"app", "gmail"}}}},
       {"a", "b", "c"}},
      {"OpenChangesNothing", "go", {{"kind", "open"}, {"url", "/apps"}}, {"a", "b", "c"}},
      {"DismissedGoes", "go", {{"kind", "dismissed"}}, {"a", "c"}},
      {"NothingUsableKeepsTheDeck", "go", Json::object(), {"a", "b", "c"}},
  };
}

class ForYouOutcomeStateTest : public ForYouDeckStateTest,
                               public ::testing::WithParamInterface<DeckOutcomeCase> {};

TEST_P(ForYouOutcomeStateTest, AppliesTheOutcomeToTheDeck) {
  ForYouNotifier& notifier = deck();
  // The outcome is set for this one card and action, so the reply reaches the notifier through the
  // real client and its parsing.
  home.setOutcome("b", GetParam().action, GetParam().reply);
  const ForYouCard b = shown("b");
  call(notifier.act(b, actionOf(b, GetParam().action)));
  EXPECT_EQ(ids(), GetParam().ids);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ForYouOutcomeStateTest, ::testing::ValuesIn(deckOutcomeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ForYouDeckStateTest, AnActionThatEndsAfterSignOutIsDroppedAndLeavesTheNewDeckAlone) {
  ForYouNotifier& notifier = deck();
  const ForYouCard b = shown("b");
  service.enqueue("POST", "/v1/foryou/b/actions/snooze",
                  held(FakeService::Response::json(200, R"({"kind":"snoozed"})")));
  std::optional<ForYouOutcome> outcome;
  const auto run = [&]() -> QCoro::Task<> {
    outcome = co_await notifier.act(b, actionOf(b, "snooze"));
  };
  // The step below runs repeatedly, so this flag makes the change of user happen once.
  bool switched = false;
  call(run(), [&] {
    if (switched || service.count("POST", "/v1/foryou/b/actions/snooze") == 0) return;
    switched = true;
    // The deck of u2 also has a card b. If the late result for u1 were still applied, that card
    // would vanish, which makes the mistake visible.
    home.setDeck({{"cards", {card("x"), card("b")}}});
    auth->signOutNow();
    auth->signIn("u2");
    // The new deck has to be on screen before the old response is let go, or there would be
    // nothing for it to damage.
    ASSERT_TRUE(runUntil([&] { return ids() == QStringList({"x", "b"}); }));
    service.releaseHeld();
  });
  EXPECT_EQ(outcome, ForYouOutcome(ForYouDropped{}));
  EXPECT_EQ(ids(), (QStringList{"x", "b"}));
  // The snooze of u1 must not be written under the new user either, since it would hide their b at
  // the next start.
  EXPECT_FALSE(prefs->contains(ForYouCache::retiredKey("u2")));
}

TEST_F(ForYouDeckStateTest, DismissRemovesAtOnceAndComesBackOnlyWhenRefused) {
  ForYouNotifier& notifier = deck();
  call(notifier.dismiss(shown("a")));
  EXPECT_EQ(ids(), (QStringList{"b", "c"}));
  // A 500 means the card is still there, so c returns and the error reaches the caller.
  service.enqueue("POST", "/v1/foryou/c/dismiss", failure(500));
  EXPECT_THROW(call(notifier.dismiss(shown("c"))), ApiException);
  EXPECT_EQ(ids(), (QStringList{"b", "c"}));
  // With an empty deck the service answers 404 for b. The card is gone as wanted, so nothing is
  // thrown and b stays off. c remains because a dismissal does not fetch the deck again.
  home.setDeck({{"cards", Json::array()}});
  EXPECT_NO_THROW(call(notifier.dismiss(shown("b"))));  // 404: gone already
  EXPECT_EQ(ids(), QStringList{"c"});
}

TEST_F(ForYouDeckStateTest, DropActionTakesTheActionFromEveryCardWithoutACall) {
  ForYouNotifier& notifier = deck();
  // The requests made while loading the deck are cleared, so the empty list at the end speaks for
  // dropAction alone.
  service.clearRequests();
  notifier.dropAction("snooze");
  for (const ForYouCard& c : state().value().cards) {
    ASSERT_EQ(c.actions.size(), 1);
    EXPECT_EQ(c.actions.first().id, "go");
  }
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(ForYouDeckStateTest, RegenerateShowsTheFetchedDeckAsRefreshing) {
  ForYouNotifier& notifier = deck();
  call(notifier.regenerate());
  // The deck from the service has no "refreshing" key. The notifier sets it, since the service has
  // only been asked to make new cards.
  EXPECT_TRUE(state().value().refreshing);
  EXPECT_EQ(service.count("POST", "/v1/foryou/refresh"), 1);
  ASSERT_FALSE(analytics->captured.empty());
  EXPECT_EQ(analytics->captured.back().first, "for_you_refreshed");
  service.enqueue("POST", "/v1/foryou/refresh", failure(500));
  EXPECT_THROW(call(notifier.regenerate()), ApiException);
}

TEST_F(ForYouDeckStateTest, TheVisibleDeckLeavesOutPromptsExpiredCardsAndFinishedMeetings) {
  const QDateTime now = clock->now();
  // Times are taken from the fake clock, not the real one, so the offsets hold whenever the test
  // runs.
  const auto isoAt = [&](int seconds) {
    return now.addSecs(seconds).toString(Qt::ISODateWithMs).toStdString();
  };
  // "prompts" is left out for its kind and "declined" for its label, though its start is an hour
  // ahead. "soon-gone" ends after 20 s and "meeting" after 25 s, so both are visible at first.
  home.setDeck(
      {{"cards",
        {card("soon-gone", {{"expiresAt", isoAt(20)}}),
         card("prompts", {{"kind", "spend_prompts"}}),
         card("declined",
              {{"kind", "meeting_invite"}, {"label", "Declined"}, {"startsAt", isoAt(3600)}}),
         card("meeting", {{"startsAt", isoAt(-60)}, {"endsAt", isoAt(25)}}), card("stays")}}});
  deck();
  QStringList visible;
  // Fire::now delivers the current list at once, so the first check needs no change to happen.
  kept.push_back(container->listen(
      forYouCardsProvider,
      [&](const std::shared_ptr<QList<ForYouCard>>& cards) {
        visible.clear();
        for (const ForYouCard& c : *cards) visible << c.id;
      },
      Fire::now));
  EXPECT_EQ(visible, (QStringList{"soon-gone", "meeting", "stays"}));
  // At 29 s both end times have passed, but the list stays the same until the For You clock ticks.
  // The tick at 30 s removes both cards together.
  clock->advance(std::chrono::seconds(29));
  EXPECT_EQ(visible, (QStringList{"soon-gone", "meeting", "stays"}));
  clock->advance(std::chrono::seconds(1));
  EXPECT_EQ(visible, QStringList{"stays"});
}

TEST_F(ForYouDeckStateTest, TheForYouClockAlsoReadsTheTimeOnReturningToTheFront) {
  kept.push_back(container->keep(forYouClockProvider));
  const QDateTime start = container->readState(forYouClockProvider);
  // Five seconds is short of the 30 s tick, so the new time can only come from the lifecycle
  // change. Hiding the app does not read it, resuming does.
  clock->setNow(start.addSecs(5));
  lifecycle->move(AppLifecycleState::hidden);
  EXPECT_EQ(container->readState(forYouClockProvider), start);
  lifecycle->move(AppLifecycleState::resumed);
  EXPECT_EQ(container->readState(forYouClockProvider), start.addSecs(5));
}

TEST_F(ForYouDeckStateTest, MeetingInvitesAreAskedForOnlyWhileGoogleCalendarIsConnected) {
  // The service has two invites, so the 0 expected below can only come from the app being
  // unconnected, not from an empty service.
  home.setMeetingInvites(2);
  apps.setApps(Json{{{"slug", "googlecalendar"}, {"connected", false}}});
  deck();
  kept.push_back(container->keep(meetingInvitesProvider));
  // The apps have to be loaded first, so that the count is judged on a known "not connected" and
  // not on a list still on its way.
  ASSERT_TRUE(runUntil([&] { return container->readState(appsProvider).hasValue(); }));
  ASSERT_TRUE(runUntil([&] { return container->readState(meetingInvitesProvider).hasValue(); }));
  EXPECT_EQ(container->readState(meetingInvitesProvider).value(), 0);
  EXPECT_EQ(service.count("GET", "/v1/foryou/invites"), 0);

  // Changing the app in the local list is enough: the count follows the apps provider and makes
  // its one request without being asked.
  container->read(appsProvider)->upsert(ConnectedApp{.slug = "googlecalendar", .connected = true});
  ASSERT_TRUE(runUntil([&] {
    const auto count = container->readState(meetingInvitesProvider);
    return count.hasValue() && count.value() == 2;
  }));
  EXPECT_EQ(service.count("GET", "/v1/foryou/invites"), 1);
}

TEST_F(ForYouDeckStateTest, TheHomePlaceStartsOverForAnotherUser) {
  kept.push_back(container->keep(homeDeckPlaceProvider));
  // The place differs from the default in its fields, so a place carried over to u2 would fail the
  // comparison.
  container->read(homeDeckPlaceProvider)->set(HomeDeckPlace{"b", 1, true});
  auth->signIn("u2");
  EXPECT_EQ(container->readState(homeDeckPlaceProvider), HomeDeckPlace{});
}

}  // namespace
