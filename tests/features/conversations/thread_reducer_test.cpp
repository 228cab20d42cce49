/*
 * Checks how a thread's message list changes under live events, stored copies, page merges and
 * trims, and that message text stays within kMaxMessageLength. Events are built as JSON envelopes
 * and read through the real event kinds, so parsing is exercised along with the reducer. Table
 * cases hold a chain of steps, each run on the list the step before returned. A reducer call hands
 * back a new list, or the very one it was given when nothing changed, and the tests tell these
 * apart with isSameAs. The later tests cover conversation order, long streams, cutting and
 * shuffled events.
 */
#include "features/conversations/domain/thread_reducer.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "core/text/bounded_markdown.h"
#include "core/utils/json.h"
#include "cpu_time.h"

namespace {

// A fixed UTC start makes two messages given the same minute fall on exactly the same moment,
// which the ordering and trimming cases depend on.
const QDateTime kStart(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc());
// Pieces of a stream carry no time of their own, so applyEvent is handed this one. It is later
// than any minute used below.
const QDateTime kNow = kStart.addSecs(3600);

// The text is assigned as given, without a cut, so a test can put an overlong message into JSON
// and see what reading it back does.
Message stored(const QString& id, const QString& text, int minute,
               std::optional<QString> clientId = std::nullopt,
               MessageRole role = MessageRole::assistant) {
  Message m;
  m.id = id;
  m.conversationId = "c1";
  m.role = role;
  m.text = text;
  m.clientId = std::move(clientId);
  m.createdAt = kStart.addSecs(60 * minute);
  return m;
}

// Its id appears in the expected strings as "local:" plus the client id, so k1 shows as local:k1.
// A stored copy finds its bubble by that same client id.
Message bubble(const QString& clientId, const QString& text, int minute) {
  return Message::optimistic(clientId, "c1", text, kStart.addSecs(60 * minute));
}

// A missing conversation id is written as an explicit null, not left out. The sequence number is 1
// for each event, so no test here can lean on it for order.
AppEvent envelope(const char* type, Json data, std::optional<QString> conversationId) {
  Json json{{"seq", 1}, {"type", type}, {"data", std::move(data)}};
  json["conversationId"] = conversationId ? Json(conversationId->toStdString()) : Json();
  return AppEvent::fromJson(json);
}

// A message's stored copy as the live event of that type reads it.
MessageStored storedEvent(const char* type, Json data,
                          std::optional<QString> conversationId = "c1") {
  // Any type other than message.created is read as an update.
  const LiveEvent<MessageStored>& kind = QLatin1String(type) == QLatin1String("message.created")
                                             ? messageCreatedEvent
                                             : messageUpdatedEvent;
  // The result is dereferenced unchecked, so the data must be something this kind can read.
  return *kind.read(envelope(type, std::move(data), std::move(conversationId)));
}

// The reset field is written only when true, so ordinary pieces also cover reading an event
// without it.
MessageDelta delta(const QString& id, const QString& piece, bool reset = false) {
  Json data{{"id", id.toStdString()}, {"delta", piece.toStdString()}};
  if (reset) data["reset"] = true;
  return *messageDeltaEvent.read(envelope("message.delta", data, "c1"));
}

using Step = std::function<MessageList(const MessageList&)>;

// The event is captured by value because the step runs long after this call returns. The two kinds
// differ on shorter text: over "Three places.", a created copy saying "Three" changes no text,
// since it may be older than the stream, while an updated copy saying "Three" replaces it.
Step apply(MessageStored e) {
  return [e](const MessageList& list) { return ThreadReducer::applyEvent(list, e, "c1"); };
}
// A piece is added to the end of the text, and an unknown id starts a new message. With reset the
// old text goes first, so even an empty piece has an effect: "old" becomes "".
Step apply(MessageDelta e) {
  return [e](const MessageList& list) { return ThreadReducer::applyEvent(list, e, "c1", kNow); };
}
// A stored copy with client id k1 replaces the bubble k1 where it stands, so "Book it" stays
// between its neighbours. A second copy of m2 then replaces the first instead of adding a row.
Step upsert(Message m) {
  return [m](const MessageList& list) { return ThreadReducer::upsert(list, m); };
}
// The page need not be sorted. Messages it lacks stay, and the longer text wins: "streamed
// further" survives the page's "streamed". At equal times a stored message precedes a bubble, so
// m3 comes before local:k2 although its id sorts after.
Step merge(std::vector<Message> page) {
  return [page](const MessageList& list) { return ThreadReducer::merge(list, page); };
}

// An empty result means nothing was dropped; falling back to the given list lets the runner report
// "identical". Only a run from the old end is dropped, so one message that must stay also keeps
// all that follow it.
Step withoutOlder(qsizetype keep, QSet<QString> held = {}) {
  return [keep, held](const MessageList& list) {
    return ThreadReducer::withoutOlder(list, keep, held).value_or(list);
  };
}

// A card still pending stops the trim at its place, however old it is.
Message pendingCard(const QString& id, int minute) {
  Message m = stored(id, "card", minute, std::nullopt, MessageRole::card);
  MessageCard card;
  card.status = CardStatus::pending;
  m.card = card;
  return m;
}

// The thread after each step, as "id=text" in order; "identical" when a step handed back the
// very list it was given.
struct ReducerCase {
  // Becomes part of the test's name, so gtest needs it unique and made of letters, digits and
  // underscores.
  const char* name;
  std::vector<Message> start;
  std::vector<Step> steps;
  // One entry for each step, not just the final thread.
  QStringList expected;
};

// Only order, ids and texts are compared; a wrong role or time shows up here only if it moves a
// message.
QString describe(const MessageList& list) {
  QStringList out;
  for (const Message& m : list) out << m.id + "=" + m.text;
  return out.join(", ");
}

class ThreadReducerRules : public ::testing::TestWithParam<ReducerCase> {};

TEST_P(ThreadReducerRules, Apply) {
  const ReducerCase& c = GetParam();
  MessageList list(c.start);
  QStringList seen;
  for (const Step& step : c.steps) {
    const MessageList next = step(list);
    // Identity is asked first, because a new list with the same texts must not pass for an
    // untouched one: the fourth step of the first case expects the thread spelled out again.
    seen << (next.isSameAs(list) ? QStringLiteral("identical") : describe(next));
    list = next;
  }
  EXPECT_EQ(seen, c.expected);
}

// The trimming cases show what overrides the number to keep. With minutes 0, 1, 1, 2 and two to
// keep, the cut would fall between m1 and m2; they share a moment, so m1 stays and three remain.
// When all share one moment, nothing goes. A failed bubble, an open card or a held id at the
// second place keeps itself and the unprotected m2 after it, though one was asked for. In the last
// case the newest message is a bubble, and the stored m1 stays beside it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadReducerRules,
    ::testing::Values(
        ReducerCase{
            "StreamThenCreatedThenUpdated",
            {stored("m1", "Hi", 0, std::nullopt, MessageRole::user)},
            {apply(delta("a1", "Three ")), apply(delta("a1", "places")),
             apply(storedEvent("message.created", stored("a1", "Three places.", 1).toJson())),
             apply(storedEvent("message.created", stored("a1", "Three", 1).toJson())),
             apply(storedEvent("message.updated", stored("a1", "Three", 1).toJson()))},
            {"m1=Hi, a1=Three ", "m1=Hi, a1=Three places", "m1=Hi, a1=Three places.",
             "m1=Hi, a1=Three places.", "m1=Hi, a1=Three"}},
        ReducerCase{"ResetWithAnEmptyPiece",
                    {stored("a1", "old", 0)},
                    {apply(delta("a1", "", true)), apply(delta("a2", "", true))},
                    {"a1=", "a1=, a2="}},
        ReducerCase{"NothingToApply",
                    {stored("a1", "old", 0)},
                    {apply(delta("a1", "")), apply(delta("", "piece")),
                     apply(storedEvent("message.created", stored("x", "y", 2).toJson(), "c2")),
                     apply(storedEvent("message.created",
                                       Json{{"id", "x"}, {"conversationId", "c2"}, {"text", "y"}},
                                       std::nullopt))},
                    {"identical", "identical", "identical", "identical"}},
        ReducerCase{"StoredCopyTakesTheBubblesPlace",
                    {stored("m1", "Hi", 0), bubble("k1", "Book it", 1), stored("a1", "On it", 2)},
                    {upsert(stored("m2", "Book it", 1, QString("k1"), MessageRole::user)),
                     upsert(stored("m2", "Book it!", 1, QString("k1"), MessageRole::user))},
                    {"m1=Hi, m2=Book it, a1=On it", "m1=Hi, m2=Book it!, a1=On it"}},
        ReducerCase{"MergeKeepsWhatThePageLacks",
                    {stored("m0", "older", 0), bubble("k1", "sent", 5), bubble("k2", "sending", 5),
                     stored("a1", "streamed further", 5)},
                    {merge({stored("m3", "same time", 5), stored("a1", "streamed", 4),
                            stored("m2", "sent", 3, QString("k1"), MessageRole::user)})},
                    {"m0=older, m2=sent, a1=streamed further, m3=same time, local:k2=sending"}},
        ReducerCase{"OlderMessagesGoDownToTheNewest",
                    {stored("m0", "a", 0), stored("m1", "b", 1), stored("m2", "c", 2),
                     stored("m3", "d", 3)},
                    {withoutOlder(2), withoutOlder(2), withoutOlder(5)},
                    {"m2=c, m3=d", "identical", "identical"}},
        ReducerCase{"MessagesOfOneMomentStayTogether",
                    {stored("m0", "a", 0), stored("m1", "b", 1), stored("m2", "c", 1),
                     stored("m3", "d", 2)},
                    {withoutOlder(2)},
                    {"m1=b, m2=c, m3=d"}},
        ReducerCase{"NothingGoesWhenAllIsOneMoment",
                    {stored("m0", "a", 1), stored("m1", "b", 1), stored("m2", "c", 1)},
                    {withoutOlder(1)},
                    {"identical"}},
        ReducerCase{"ABubbleNotStoredStays",
                    {stored("m0", "a", 0), bubble("k1", "failed", 1), stored("m2", "c", 2),
                     stored("m3", "d", 3)},
                    {withoutOlder(1)},
                    {"local:k1=failed, m2=c, m3=d"}},
        ReducerCase{"AnOpenCardStays",
                    {stored("m0", "a", 0), pendingCard("m1", 1), stored("m2", "c", 2),
                     stored("m3", "d", 3)},
                    {withoutOlder(1)},
                    {"m1=card, m2=c, m3=d"}},
        ReducerCase{"AMessageHeldStays",
                    {stored("m0", "a", 0), stored("m1", "b", 1), stored("m2", "c", 2),
                     stored("m3", "d", 3)},
                    {withoutOlder(1, {"m1"})},
                    {"m1=b, m2=c, m3=d"}},
        ReducerCase{"AStoredMessageIsKeptToLoadFrom",
                    {stored("m0", "a", 0), stored("m1", "b", 1), bubble("k1", "sending", 1)},
                    {withoutOlder(1)},
                    {"m1=b, local:k1=sending"}}),
    [](const ::testing::TestParamInfo<ReducerCase>& info) { return info.param.name; });

// Each call starts from the same constant list, so the results do not build on one another.
TEST(ThreadReducer, ConversationsGoNewestFirst) {
  const auto conversation = [](const char* id, int minute) {
    Conversation c;
    c.id = id;
    c.updatedAt = kStart.addSecs(60 * minute);
    return c;
  };
  const QList<Conversation> list{conversation("a", 9), conversation("b", 5), conversation("c", 1)};
  const auto ids = [](const QList<Conversation>& l) {
    QStringList out;
    for (const Conversation& c : l) out << c.id;
    return out;
  };
  // A known id is moved, not doubled: c goes from minute 1 to 10 and so to the front.
  EXPECT_EQ(ids(ThreadReducer::upsertConversation(list, conversation("c", 10))),
            (QStringList{"c", "a", "b"}));
  // A new id is placed by its time: 3 falls between b at 5 and c at 1.
  EXPECT_EQ(ids(ThreadReducer::upsertConversation(list, conversation("d", 3))),
            (QStringList{"a", "b", "d", "c"}));
  EXPECT_EQ(ids(ThreadReducer::removeConversation(list, "b")), (QStringList{"a", "c"}));
}

TEST(ThreadReducer, AStreamStopsGrowingAtTheLongestMessage) {
  // 40,000 pieces of 100 characters: each used to copy the whole text so far (7 s, four times
  // that for twice the pieces), and the text had no end.
  const QString piece = QString("0123456789").repeated(10);
  // The events are built before the clock starts, so making and reading their JSON does not count
  // towards the measured time.
  std::vector<MessageDelta> stream;
  for (int i = 0; i < 40'000; ++i) stream.push_back(delta("a1", piece));
  MessageList list{stored("m1", "Hi", 0, std::nullopt, MessageRole::user)};
  // Filling the text takes the limit divided by 100, rounded up; each later piece must return the
  // same list. A limit of 250, say, would take three pieces, the third cut to 50.
  int unchanged = 0;
  const auto took = cpuTimeOf([&] {
    for (const MessageDelta& e : stream) {
      const MessageList next = ThreadReducer::applyEvent(list, e, "c1", kNow);
      if (next.isSameAs(list)) ++unchanged;
      list = next;
    }
  });
  EXPECT_LT(took, kResponsiveLimit);
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[1].text.size(), kMaxMessageLength);
  EXPECT_TRUE(list[1].text.startsWith(piece + piece));
  // Once full, a piece changes nothing at all.
  EXPECT_EQ(unchanged, 40'000 - (kMaxMessageLength + piece.size() - 1) / piece.size());
  // A reset starts the text again, within the same bound.
  list = ThreadReducer::applyEvent(list, delta("a1", "Again", true), "c1", kNow);
  EXPECT_EQ(list[1].text, "Again");
  // One oversized piece that opens a new message is cut as well, not only text that grew past the
  // limit.
  list =
      ThreadReducer::applyEvent(list, delta("a2", QString(kMaxMessageLength + 7, 'x')), "c1", kNow);
  EXPECT_EQ(list[2].text.size(), kMaxMessageLength);
}

TEST(ThreadReducer, AMessageIsCutToTheLongestAndNeverBetweenTheHalvesOfACharacter) {
  // A message of megabytes (one unbroken word of 800,000 characters took 26 s to lay out) is
  // kept to the longest the service sends.
  const QString word(800'000, 'w');
  const Message read = Message::fromJson(stored("a1", word, 0).toJson());
  EXPECT_EQ(read.text, word.left(kMaxMessageLength));
  // This character takes two UTF-16 units, and QString counts units, so a cut by length alone
  // could leave half of it.
  const QString smile = QString::fromUtf16(u"\U0001F600");
  const QString almost(kMaxMessageLength - 1, 'x');
  // The text is one unit over the limit. Cutting at the limit would split the pair, so the whole
  // character goes and the result is one unit short.
  EXPECT_EQ(Message::fromJson(stored("a1", almost + smile, 0).toJson()).text, almost);
  MessageList list{stored("a1", almost, 0)};
  list = ThreadReducer::applyEvent(list, delta("a1", smile), "c1", kNow);
  EXPECT_EQ(list[0].text, almost);
  // A piece that did not fit does not close the message: one unit is still free, and "y" takes it.
  list = ThreadReducer::applyEvent(list, delta("a1", "y"), "c1", kNow);
  EXPECT_EQ(list[0].text, almost + "y");
  // Four units cut to three would halve the second character, so two remain.
  EXPECT_EQ(cutToLength(smile + smile, 3), smile);
  EXPECT_EQ(cutToLength("abc", 5), "abc");
}

// The events that built a page, applied in any order (pieces stream as growing prefixes, copies
// arrive early or late), then the page itself: the thread is exactly the page.
TEST(ThreadReducer, AnyOrderOfEventsThenTheRefreshGivesThePage) {
  // The fixed seed makes the generator give the same numbers on each run, so a failing round can
  // be repeated.
  std::mt19937 rng(4104);
  for (int round = 0; round < 200; ++round) {
    std::vector<Message> page;
    std::vector<Step> events;
    std::vector<Message> bubbles;
    const int count = 1 + int(rng() % 8);
    for (int i = 0; i < count; ++i) {
      const bool user = rng() % 3 == 0;
      const QString id = "m" + QString::number(i);
      const QString text = "The reply number " + QString::number(i) + " in full.";
      // Halving the index gives neighbours the same minute, so the final order also depends on how
      // ties are settled.
      Message m = stored(id, text, i / 2, user ? std::optional("k" + id) : std::nullopt,
                         user ? MessageRole::user : MessageRole::assistant);
      page.push_back(m);
      if (user) bubbles.push_back(bubble("k" + id, text, i / 2));
      // Each piece is a whole prefix sent with reset, so it makes sense at any position; plain
      // pieces would garble the text once shuffled. A late short prefix may still shrink a
      // finished message, which the merge must repair.
      for (int cut = 0; cut <= int(text.size()); cut += 1 + int(rng() % 9))
        events.push_back(apply(delta(id, text.left(cut), true)));
      events.push_back(
          apply(storedEvent("message.created", m.withText(text.left(int(rng() % 10))).toJson())));
      events.push_back(apply(storedEvent("message.updated", m.toJson())));
    }
    std::shuffle(events.begin(), events.end(), rng);
    MessageList list;
    // Bubbles go in before any event, as a sent message shows before the service answers. Pieces
    // for the same message may then add a second row, and the stored copy has to bring both down
    // to one.
    for (const Message& b : bubbles) list = ThreadReducer::upsert(list, b);
    for (const Step& e : events) list = e(list);
    list = ThreadReducer::merge(list, page);
    ASSERT_EQ(list.toVector(), page) << "round " << round;
  }
}

}  // namespace
