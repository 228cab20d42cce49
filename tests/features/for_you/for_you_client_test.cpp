// The For You service client over real HTTP, the deck cache in the preferences and the seen
// reporter on the fake clock, asserted on what the fake service received.
#include <QTimeZone>

#include "core/auth/account_cleanup.h"
#include "core/utils/log.h"
#include "features/for_you/data/for_you_api.h"
#include "features/for_you/data/for_you_cache.h"
#include "features/for_you/presentation/providers/card_seen_reporter.h"
#include "for_you_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

// The service is running and the container built before each test body, so a test only prepares
// answers on home or service and then reads the client through its provider.
class ForYouApiTest : public ForYouServiceFixture {
 protected:
  void SetUp() override { start(); }
  std::shared_ptr<ForYouApi> api() { return container->read(forYouApiProvider); }
};

TEST_F(ForYouApiTest, ActSendsItsBodyAndPutsEachIdIntoOneSegment) {
  // The id holds a slash and a space on purpose. Left unescaped, the slash would split it into two
  // path segments and the route would no longer match.
  home.setDeck({{"cards", {{{"id", "a/b c"}, {"title", "Odd id"}}}}});
  home.setOutcome("a/b c", "go/now", {{"kind", "task"}, {"conversationId", "c7"}, {"stays", true}});
  const auto outcome = call(api()->act("a/b c", "go/now"));
  EXPECT_EQ(outcome, ForYouOutcome(ForYouTask{"c7", true, false}));
  // The third argument adds "without" to the body. Without it the client still sends an empty JSON
  // object, as the two body checks below show.
  call(api()->act("a/b c", "go/now", true));
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/v1/foryou/a%2Fb%20c/actions/go%2Fnow");
  EXPECT_EQ(body(requests[0]), Json::object());
  EXPECT_EQ(body(requests[1]), (Json{{"without", true}}));

  call(api()->dismiss("a/b c"));
  EXPECT_EQ(service.requests().back().target, "/v1/foryou/a%2Fb%20c/dismiss");
  // The card went with the dismissal: the service now answers 404, which reaches the caller.
  EXPECT_THROW(call(api()->dismiss("a/b c")), ApiException);
}

TEST_F(ForYouApiTest, ConversationsOfDraftsAndInvitesAreNoneWhenTheServiceHasNone) {
  // An enqueued response answers one request ahead of the route's own behaviour, so the first call
  // gets an empty id and the second falls through to the route.
  service.enqueue("POST", "/v1/foryou/drafts",
                  FakeService::Response::json(200, R"({"conversationId":""})"));
  EXPECT_EQ(call(api()->openDrafts()), std::nullopt);
  EXPECT_EQ(call(api()->openDrafts()), std::nullopt);  // the route's own 404
  home.setDrafts("c-drafts");
  EXPECT_EQ(call(api()->openDrafts()), "c-drafts");
  // Only the 404 and an empty id mean there is no conversation. A 500 has to throw, or an outage
  // would look like having no drafts.
  service.enqueue("POST", "/v1/foryou/drafts", failure(500));
  EXPECT_THROW(call(api()->openDrafts()), ApiException);
  EXPECT_EQ(call(api()->openMeetingInvites()), std::nullopt);
  // A body that is valid JSON but not an object also reads as no conversation, instead of
  // throwing.
  service.enqueue("POST", "/v1/foryou/invites", FakeService::Response::json(200, "[1]"));
  EXPECT_EQ(call(api()->openMeetingInvites()), std::nullopt);
}

TEST_F(ForYouApiTest, ReadsCountsFlagsAndReportsSeenCards) {
  home.setMeetingInvites(3);
  EXPECT_EQ(call(api()->meetingInvites()), 3);
  // An array where the count object belongs gives 0, so an odd reply does not become an error.
  service.enqueue("GET", "/v1/foryou/invites", FakeService::Response::json(200, "[]"));
  EXPECT_EQ(call(api()->meetingInvites()), 0);
  EXPECT_TRUE(call(api()->refresh()));
  // The flag has to be a JSON boolean: the string "yes" counts as false, though the request itself
  // succeeded.
  service.enqueue("POST", "/v1/foryou/refresh",
                  FakeService::Response::json(200, R"({"queued":"yes"})"));
  EXPECT_FALSE(call(api()->refresh()));

  // The "read" key is sent only when it is true. The plain seen report carries the card ids alone.
  call(api()->seen({"c1"}));
  call(api()->seen({"c2"}, true));
  const auto posts = service.requestsTo("POST", "/v1/foryou/seen");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(body(posts[0]), (Json{{"cardIds", {"c1"}}}));
  EXPECT_EQ(body(posts[1]), (Json{{"cardIds", {"c2"}}, {"read", true}}));

  home.setDeck({{"cards", Json::array()}, {"pills", Json::array()}});
  EXPECT_EQ(call(api()->deckBody()), home.deck());
}

TEST_F(ForYouApiTest, APillTapNeverFails) {
  // The service decodes the path it records; the target keeps the id's one segment.
  service.enqueue("POST", "/v1/foryou/pills/p/1/tap", failure(500));
  // The capture has to exist before the call, because the log line is the only trace the failed
  // tap leaves.
  LogCapture log;
  EXPECT_NO_THROW(call(api()->tapPill("p/1")));
  EXPECT_EQ(service.requests().back().target, "/v1/foryou/pills/p%2F1/tap");
  EXPECT_TRUE(log.contains("[foryou] pill tap not reported: ApiException: No."));
}

// ---- cache

const QDateTime kNow(QDate(2026, 3, 5), QTime(9, 7), QTimeZone::utc());

// With no expiry given, expiresAt is left out altogether, which stands for a card that does not
// expire.
Json cardAt(const char* id, std::optional<QDateTime> expires = {}) {
  Json card = {{"id", id}, {"title", id}};
  if (expires) card["expiresAt"] = expires->toString(Qt::ISODateWithMs).toStdString();
  return card;
}

TEST(ForYouCache, ReadsOnlyItsOwnUsersDeckWithoutRetiredOrExpiredCards) {
  auto prefs = std::make_shared<MemoryPreferenceStore>();
  auto clock = std::make_shared<FakeClock>(kNow);
  ForYouCache cache(prefs, clock);
  // The pill expires at 09:07:00, exactly the clock's time, and is expected to be gone: an item is
  // expired from its expiry moment on, not just after it.
  const Json pill = {{"id", "p1"},
                     {"label", "P"},
                     {"action", {{"type", "chat"}, {"text", "x"}}},
                     {"expiresAt", "2026-03-05T09:07:00Z"}};
  // At 09:07:00 "gone" ended one second ago and "b" has a minute left, while "a" and "c" have no
  // expiry. Only retiring takes "c" out, so each card tests one rule.
  const Json body = {
      {"cards",
       {cardAt("a"), cardAt("gone", kNow.addSecs(-1)), cardAt("b", kNow.addSecs(60)), cardAt("c")}},
      {"pills", {pill}},
      {"refreshing", true}};
  await(cache.write("u1", body));
  await(cache.retire("u1", "c"));
  // Retiring the same card twice must leave one entry in the stored list, which is checked below.
  await(cache.retire("u1", "c"));

  const auto deck = cache.read("u1");
  ASSERT_TRUE(deck);
  QStringList ids;
  for (const ForYouCard& card : deck->cards) ids << card.id;
  EXPECT_EQ(ids, (QStringList{"a", "b"}));
  EXPECT_EQ(deck->pills, QList<HomePill>{});
  // The deck was written with refreshing set to true, but a deck read from the cache does not
  // claim that a refresh is running.
  EXPECT_FALSE(deck->refreshing);
  EXPECT_EQ(prefs->getStringList(ForYouCache::retiredKey("u1")), QStringList{"c"});
  // Retiring only hides a card on reading and leaves it in the stored deck, so unretire brings it
  // back: a, b and c make three.
  await(cache.unretire("u1", "c"));
  EXPECT_EQ(cache.read("u1")->cards.size(), 3);

  EXPECT_EQ(cache.read("u2"), std::nullopt);
  // The stored entry names its user. A deck of u1 found under the key of u2 is ignored, so the key
  // alone is not enough to show it.
  prefs->setString(ForYouCache::deckKey("u2"), "{\"uid\":\"u1\",\"deck\":{}}");
  EXPECT_EQ(cache.read("u2"), std::nullopt);
  prefs->setString(ForYouCache::deckKey("u3"), "{not json");
  EXPECT_EQ(cache.read("u3"), std::nullopt);
  // With no preference store the cache still works and simply has no deck.
  EXPECT_EQ(ForYouCache(nullptr).read("u1"), std::nullopt);
}

TEST(ForYouCache, AWriteForgetsThatUsersRetiredCardsAndTheWipeEveryUsersDecks) {
  auto prefs = std::make_shared<MemoryPreferenceStore>();
  ForYouCache cache(prefs, std::make_shared<FakeClock>(kNow));
  await(cache.retire("u1", "x"));
  await(cache.retire("u2", "y"));
  await(cache.write("u2", Json{{"cards", Json::array()}}));
  prefs->setString("brivo.access.u1", "active");
  // A wipe by the bare prefix "brivo.foryou" would also take this key, so it must survive along
  // with the access key.
  prefs->setString("brivo.foryouth", "not ours");
  await(cache.write("u1", Json{{"cards", {cardAt("a")}}}));
  EXPECT_FALSE(prefs->contains(ForYouCache::retiredKey("u1")));
  EXPECT_FALSE(prefs->contains(ForYouCache::retiredKey("u2")));

  // The earlier write for u2 cleared its list, so it is filled again to show that a write for u1
  // leaves it alone.
  await(cache.retire("u2", "y"));
  await(cache.write("u1", Json::object()));
  EXPECT_TRUE(prefs->contains(ForYouCache::retiredKey("u2")));

  AccountCleanup cleanup;
  registerForYouCleanup(cleanup);
  // The steps are given u1 only, yet the entries of u2 must go too.
  for (const auto& step : cleanup.forgetSteps()) await(step(prefs, "u1", false));
  EXPECT_EQ(prefs->keys(), (QStringList{"brivo.access.u1", "brivo.foryouth"}));
}

TEST(ForYouCache, KeepsNoCardPillOrKeyLongerThanThePreferencesShouldHold) {
  auto prefs = std::make_shared<MemoryPreferenceStore>();
  ForYouCache cache(prefs, std::make_shared<FakeClock>(kNow));
  const std::string megabyte(1 << 20, 'x');
  const Json chat = {{"type", "chat"}, {"text", "x"}};
  Json hugeCard = cardAt("huge");
  hugeCard["title"] = megabyte;
  Json pills = Json::array();
  // This label alone is too long to keep. As the first pill it also shows that a dropped item
  // takes no place in the count: p0 becomes the first one kept.
  pills.push_back({{"id", "long"}, {"label", std::string(300'000, 'y')}, {"action", chat}});
  // Ten pills more than the limit are written. With p0 to p59 offered, p0 to p49 stay and the last
  // ten are cut.
  for (int i = 0; i < ForYouCache::kKeptCards + 10; ++i)
    pills.push_back({{"id", "p" + std::to_string(i)}, {"label", "P"}, {"action", chat}});
  // "notes" is a key the deck does not use. Its megabyte must not be stored either, or limiting
  // cards and pills would not bound the entry.
  await(cache.write("u1", Json{{"cards", {cardAt("a"), hugeCard, cardAt("b")}},
                               {"pills", pills},
                               {"notes", megabyte}}));

  // A 1 MB title made the preferences file, rewritten at every setting, 5 MB.
  const QString stored = prefs->getString(ForYouCache::deckKey("u1")).value_or(QString());
  EXPECT_LT(stored.size(), 2 * ForYouCache::kKeptItemBytes);
  const auto deck = cache.read("u1");
  ASSERT_TRUE(deck);
  QStringList ids;
  for (const ForYouCard& card : deck->cards) ids << card.id;
  EXPECT_EQ(ids, (QStringList{"a", "b"}));
  ASSERT_TRUE(deck->pills);
  ASSERT_EQ(deck->pills->size(), ForYouCache::kKeptCards);
  EXPECT_EQ(deck->pills->front().id, "p0");
  EXPECT_EQ(deck->pills->back().id, "p49");
}

// ---- seen reporter

class CardSeenReporterTest : public ForYouServiceFixture {
 protected:
  void SetUp() override { start(); }
  CardSeenReporter& reporter() { return *container->read(cardSeenReporterProvider); }
  // Only the addresses of these two members matter: they stand for two views, and the reporter
  // tells by them which view owns the current card.
  const int pager = 0;
  const int carousel = 0;
  // Moves the clock and lets the reports it fires reach the service.
  void after(std::chrono::milliseconds d) {
    clock->advance(d);
    drain();
  }
};

TEST_F(CardSeenReporterTest, ReportsACardSeenOnceAfterASecondOnScreen) {
  reporter().showing("c1", &pager);
  after(std::chrono::milliseconds(900));
  // c1 leaves after 900 ms and its time is not carried over. c2 starts from zero, has 900 ms at
  // the next check and is reported 100 ms later.
  reporter().showing("c2", &pager);
  after(std::chrono::milliseconds(900));
  EXPECT_TRUE(home.seen().empty());
  after(std::chrono::milliseconds(100));
  EXPECT_EQ(home.seen(), std::vector<std::string>{"c2"});
  reporter().showing("c1", &pager);
  after(std::chrono::seconds(1));
  // c2 was already reported, so even ten more seconds on screen send nothing. Neither card was
  // shown as readable, so none is read.
  reporter().showing("c2", &pager);
  after(std::chrono::seconds(10));
  EXPECT_EQ(home.seen(), (std::vector<std::string>{"c2", "c1"}));
  EXPECT_TRUE(home.read().empty());
}

TEST_F(CardSeenReporterTest, AReadableCardIsReadAfterSixSecondsOrOnATouchOnceSeen) {
  reporter().showing("r1", &pager, true);
  after(std::chrono::seconds(6));
  EXPECT_EQ(home.read(), std::vector<std::string>{"r1"});

  reporter().showing("r2", &pager, true);
  after(std::chrono::milliseconds(500));
  reporter().touched(&pager);  // not yet seen: nothing
  // r2 has now been up for 2 s: seen after one second, but short of the six for read, and the
  // early touch was not remembered.
  after(std::chrono::milliseconds(1500));
  EXPECT_EQ(home.read(), std::vector<std::string>{"r1"});
  reporter().touched(&carousel);  // not the owner: nothing
  reporter().touched(&pager);
  drain();
  EXPECT_EQ(home.read(), (std::vector<std::string>{"r1", "r2"}));
  // The touch already reported r2 as read, so passing the six seconds must not report it again.
  after(std::chrono::seconds(10));
  EXPECT_EQ(home.read().size(), 2u);
  EXPECT_EQ(home.seen(), (std::vector<std::string>{"r1", "r2"}));
}

TEST_F(CardSeenReporterTest, AnotherViewShowingNoCardKeepsTheOwnersTimers) {
  reporter().showing("c1", &pager, true);
  reporter().showing(std::nullopt, &carousel);
  after(std::chrono::seconds(6));
  EXPECT_EQ(home.seen(), std::vector<std::string>{"c1"});
  EXPECT_EQ(home.read(), std::vector<std::string>{"c1"});
  // The owner's own "no card" stops them.
  reporter().showing("c2", &carousel, true);
  // Showing c2 made the carousel the owner, so its "no card" counts, unlike the one above while
  // the pager was the owner.
  reporter().showing(std::nullopt, &carousel);
  after(std::chrono::seconds(6));
  EXPECT_EQ(home.seen(), std::vector<std::string>{"c1"});
}

TEST_F(CardSeenReporterTest, AFailedReportIsMadeAgainOnTheNextShowing) {
  service.enqueue("POST", "/v1/foryou/seen", failure(500));
  LogCapture log;
  reporter().showing("c1", &pager);
  after(std::chrono::seconds(1));
  // The failure comes back asynchronously. Going on before it is logged could show c1 again while
  // its first report is still open.
  ASSERT_TRUE(
      runUntil([&] { return log.contains("[foryou] seen not reported: ApiException: No."); }));
  EXPECT_TRUE(home.seen().empty());
  // c2 is replaced at once and never reaches a second. It makes c1 a new showing with a second of
  // its own.
  reporter().showing("c2", &pager);
  reporter().showing("c1", &pager);
  after(std::chrono::seconds(1));
  EXPECT_EQ(home.seen(), std::vector<std::string>{"c1"});
  // The two posts are the failed report of c1 and its repeat.
  EXPECT_EQ(service.count("POST", "/v1/foryou/seen"), 2);
}

}  // namespace
