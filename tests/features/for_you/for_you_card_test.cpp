// The For You card, its outcomes and the deck: the lenient parsers, the derived tier and status,
// the meeting phases, the inbox grouping and the pills.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "features/for_you/domain/for_you_deck.h"
#include "features/for_you/domain/for_you_outcome.h"

namespace {

using Json = nlohmann::ordered_json;

// Builds a card from just the fields a test cares about. It throws when parsing fails, since it
// has to return a card by value, and GoogleTest reports the exception as a failure of the calling
// test.
ForYouCard cardFrom(Json extra) {
  Json value = {{"id", "c1"}, {"title", "Title"}};
  // Keys in extra win over the defaults, so a test can replace the id or the title as well as add
  // fields.
  value.update(extra);
  const auto card = ForYouCard::tryParse(value);
  if (!card) throw std::runtime_error("the card did not parse");
  return *card;
}

TEST(ForYouCard, AnIdAndATitleMakeACardWithEveryDefault) {
  // The id is padded on purpose: it is trimmed on reading and comes back as "c1".
  const auto card = ForYouCard::tryParse(Json{{"id", " c1 "}, {"title", "Lunch"}});
  ASSERT_TRUE(card);
  EXPECT_EQ(card->id, "c1");
  EXPECT_EQ(card->category, ForYouCategory::other);
  EXPECT_EQ(card->status, ForYouStatus::watching);
  EXPECT_EQ(card->homeRows, 2);
  EXPECT_TRUE(card->body.isEmpty());
  EXPECT_TRUE(card->facts.isEmpty() && card->actions.isEmpty() && card->sources.isEmpty());
  EXPECT_TRUE(card->rows.isEmpty() && card->needs.isEmpty() && card->chips.isEmpty());
  EXPECT_EQ(card->layout, ForYouLayout{});
  EXPECT_EQ(card->tracker, std::nullopt);
  EXPECT_FALSE(card->full);
  EXPECT_EQ(card->tier, std::nullopt);
  EXPECT_EQ(card->signature, std::nullopt);

  // A title of only spaces is as good as none, and an empty id is refused too. Anything other than
  // an object gives no card rather than an exception.
  EXPECT_EQ(ForYouCard::tryParse(Json{{"id", "c1"}, {"title", "  "}}), std::nullopt);
  EXPECT_EQ(ForYouCard::tryParse(Json{{"id", ""}, {"title", "Lunch"}}), std::nullopt);
  EXPECT_EQ(ForYouCard::tryParse(Json::array({1})), std::nullopt);
}

// The value is kept as raw JSON because the cases differ in type as well as in size.
struct HomeRowsCase {
  Json value;
  int rows;
};

TEST(ForYouCard, HomeRowsStayWithinTwoToFour) {
  // Numbers are held to the range: 1 becomes 2 and 9 becomes 4. The string "3" is read as a number
  // and 3.9 loses its fraction, while true and null don't count as numbers and give the default of
  // 2.
  for (const auto& [value, rows] :
       std::vector<HomeRowsCase>{{1, 2}, {9, 4}, {"3", 3}, {true, 2}, {3.9, 3}, {nullptr, 2}})
    EXPECT_EQ(cardFrom({{"homeRows", value}}).homeRows, rows) << value.dump();
}

// One row of the tier table: the fields added to a plain card and what they must lead to. tierText
// keeps a tier that isn't known, and tierLabel is the wording for the reader.
struct TierCase {
  const char* name;
  Json fields;
  std::optional<ForYouTier> tier;
  ForYouStatus status;
  std::optional<QString> tierText;
  std::optional<QString> tierLabel;
};

// Tier and status are tested together because one feeds the other. A doing tier forces handling
// even over an explicit needs_you. The needs_ok and ask tiers give needs_you only when no status
// is sent, so ask with "watching" stays watching.
std::vector<TierCase> tierCases() {
  using T = ForYouTier;
  using S = ForYouStatus;
  // Tiers are trimmed before matching, so " ask " works, but statuses are not, so " needs_you"
  // falls back to watching. An unknown tier becomes a label by turning underscores into spaces and
  // raising the first letter. A known tier among the tags wins over the tier field: "later" with
  // the tag "done" is done, and "later" isn't kept as text.
  return {
      {"DoingOverridesStatus",
       {{"tier", "doing"}, {"status", "needs_you"}},
       T::doing,
       S::handling,
       std::nullopt,
       "Doing"},
      {"NeedsOkWithoutStatus",
       {{"tier", "needs_ok"}},
       T::needsOk,
       S::needsYou,
       std::nullopt,
       "Needs your OK"},
      {"AskWithStatusWatching",
       {{"tier", " ask "}, {"status", "watching"}},
       T::ask,
       S::watching,
       std::nullopt,
       "Question"},
      {"SuggestWithoutStatus",
       {{"tier", "suggest"}},
       T::suggest,
       S::watching,
       std::nullopt,
       "Suggestion"},
      {"UnknownTierKeepsItsText",
       {{"tier", "waiting_on_bank"}},
       std::nullopt,
       S::watching,
       "waiting_on_bank",
       "Waiting on bank"},
      {"TierFromTags",
       {{"tags", {"urgent", " ask "}}},
       T::ask,
       S::needsYou,
       std::nullopt,
       "Question"},
      {"TagsLeaveNoTierText",
       {{"tier", "later"}, {"tags", {"done"}}},
       T::done,
       S::watching,
       std::nullopt,
       "Done"},
      {"StatusHandling",
       {{"status", "handling"}},
       std::nullopt,
       S::handling,
       std::nullopt,
       std::nullopt},
      {"StatusIsNotTrimmed",
       {{"status", " needs_you"}},
       std::nullopt,
       S::watching,
       std::nullopt,
       std::nullopt},
      {"TierNotAString", {{"tier", 5}}, std::nullopt, S::watching, std::nullopt, std::nullopt},
  };
}

// Adds nothing of its own. It gives the table a suite name and access to GetParam().
class ForYouTierTest : public ::testing::TestWithParam<TierCase> {};

TEST_P(ForYouTierTest, DerivesTierStatusAndLabel) {
  const ForYouCard card = cardFrom(GetParam().fields);
  EXPECT_EQ(card.tier, GetParam().tier);
  EXPECT_EQ(card.status, GetParam().status);
  EXPECT_EQ(card.tierText, GetParam().tierText);
  EXPECT_EQ(card.tierLabel(), GetParam().tierLabel);
}

// Each case is named after its row, so a failure shows which rule broke. GoogleTest accepts only
// letters, digits and underscores here, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(Tiers, ForYouTierTest, ::testing::ValuesIn(tierCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ForYouCard, CategoryMatchesItsWireExactly) {
  EXPECT_EQ(cardFrom({{"category", "inbox"}}).category, ForYouCategory::inbox);
  // Neither case nor spaces are forgiven: "Inbox" and " inbox" both end up as other, just like an
  // empty string.
  for (const char* other : {"Inbox", "", "other", " inbox"})
    EXPECT_EQ(cardFrom({{"category", other}}).category, ForYouCategory::other) << other;
  EXPECT_EQ(labelOf(ForYouCategory::other), "For you");
  // The fallback category has no wire name, which is why an event for such a card carries an empty
  // card_category.
  EXPECT_TRUE(wireName(ForYouCategory::other).isEmpty());
}

TEST(ForYouCard, KeepsOnlySourcesWithAPublisherAndAWebLink) {
  // Six entries go in and two survive, Times and Wire. The others fall to an ftp link, a link that
  // begins with "http" but has no scheme, a missing publisher, and an entry that isn't an object.
  const ForYouCard card =
      cardFrom({{"sources",
                 {{{"publisher", "Times"}, {"url", "https://t.example/a"}, {"credibility", "80"}},
                  {{"publisher", "Blog"}, {"url", "ftp://b.example"}},
                  {{"publisher", "Site"}, {"url", "httpsite.example"}},
                  {{"url", "https://n.example"}},
                  {{"publisher", "Wire"}, {"url", " http://w.example "}, {"date", 2024}},
                  "not an object"}}});
  ASSERT_EQ(card.sources.size(), 2);
  // Credibility may come as a string, "80" here. When it is left out, as for the second source, it
  // counts as 100.
  EXPECT_EQ(card.sources[0].credibility, 80);
  EXPECT_EQ(card.sources[1].credibility, 100);
  // The link is trimmed before it is stored, and the numeric date 2024 is kept as text.
  EXPECT_EQ(card.sources[1].url, "http://w.example");
  EXPECT_EQ(card.sources[1].date, "2024");
}

TEST(ForYouCard, TheExpandedCardInheritsWhatItsOwnKeysLeaveOut) {
  // The full object holds only a body. The id, title and kind have to come from the outer card,
  // while the body must be its own and not "short".
  const ForYouCard card = cardFrom(
      {{"body", "short"}, {"kind", "daily_digest"}, {"full", {{"body", "The whole story"}}}});
  ASSERT_TRUE(card.full);
  EXPECT_EQ(card.full->id, "c1");
  EXPECT_EQ(card.full->title, "Title");
  EXPECT_EQ(card.full->kind, "daily_digest");
  EXPECT_EQ(card.full->body, "The whole story");
  // The outer card's full key is not inherited, so the nesting ends after one level.
  EXPECT_FALSE(card.full->full);
  // An own key wins even when it is blank: the title " " replaces the inherited one, the expanded
  // card then has no title, and it is dropped while the outer card still parses.
  EXPECT_FALSE(cardFrom({{"full", {{"title", " "}}}}).full);
  EXPECT_FALSE(cardFrom({{"full", "more"}}).full);
  // Equal cards with equal expanded cards compare equal, however they were made.
  EXPECT_EQ(card, cardFrom({{"body", "short"},
                            {"kind", "daily_digest"},
                            {"full", {{"body", "The whole story"}}}}));
  EXPECT_NE(card,
            cardFrom({{"body", "short"}, {"kind", "daily_digest"}, {"full", {{"body", "Other"}}}}));
}

TEST(ForYouCard, ReadsNeedsChipsAndTheDerivedLabels) {
  // The lists mix blanks, padding and other types. Blank entries are dropped, "a" loses its
  // spaces, and 7 and true are kept as the texts "7" and "true".
  const ForYouCard drafts = cardFrom({{"kind", "reply_drafts"},
                                      {"needs", {"  ", "Your flight number", 7}},
                                      {"label", "2 drafts"},
                                      {"chips", {" a ", "", true}},
                                      {"body", "one\ntwo"}});
  EXPECT_EQ(drafts.needs, (QStringList{"Your flight number", "7"}));
  EXPECT_EQ(drafts.chips, (QStringList{"a", "true"}));
  EXPECT_TRUE(drafts.isPendingReply());
  // The body has two lines, yet a reply_drafts card is not a list. The done card below, which has
  // no kind, is one with the same shape of body.
  EXPECT_FALSE(drafts.isList());
  EXPECT_EQ(drafts.chipLabel(), "2 drafts");
  // A needs value that isn't an array is not read as a single need, so the card has nothing
  // pending.
  EXPECT_FALSE(cardFrom({{"kind", "reply_drafts"}, {"needs", "x"}}).isPendingReply());

  const ForYouCard done = cardFrom({{"tier", "done"}, {"label", "Paid"}, {"body", "a\nb"}});
  // The label is put in capitals behind "DONE". The same tier and label give nothing for the
  // wa_reply kind.
  EXPECT_EQ(done.doneLabel(), "DONE · PAID");
  EXPECT_TRUE(done.isList());
  EXPECT_EQ(cardFrom({{"tier", "done"}, {"label", "Paid"}, {"kind", "wa_reply"}}).doneLabel(),
            std::nullopt);
  // A blank signature becomes an empty string, while a missing one stays nullopt, so callers can
  // tell the two apart.
  EXPECT_EQ(cardFrom({{"signature", "  "}}).signature, "");
  EXPECT_EQ(
      cardFrom({{"actions", {{{"id", "t"}, {"label", "Auto"}, {"style", "toggle"}}}}}).toggle()->id,
      "t");
}

TEST(ForYouCard, OpenedSubtitleFollowsRowsAndTheDigestBody) {
  // With homeRows at 3 the opened card has no subtitle. The next line leaves homeRows at its
  // default of 2, and the subtitle is kept.
  EXPECT_EQ(openedSubtitle(cardFrom({{"subtitle", "Sub"}, {"homeRows", 3}})), std::nullopt);
  EXPECT_EQ(openedSubtitle(cardFrom({{"subtitle", "Sub"}})), "Sub");
  // A digest with rows shows its body in place of the subtitle.
  const Json digest = {{"subtitle", "Sub"},
                       {"kind", "daily_digest"},
                       {"body", "Body"},
                       {"rows", {{{"title", "r"}}}}};
  EXPECT_EQ(openedSubtitle(cardFrom(digest)), "Body");
  Json sameBody = digest;
  // When body and subtitle are the same text, that text is still shown.
  sameBody["body"] = "Sub";
  EXPECT_EQ(openedSubtitle(cardFrom(sameBody)), "Sub");
}

// One moment on the meeting clock. Negative seconds are before the start, so -600 is ten minutes
// ahead.
struct PhaseCase {
  const char* name;
  Json fields;
  qint64 secondsAfterStart;  // now, relative to the start the fields give
  MeetingPhase phase;
  std::optional<QString> status;
};

// Must be the same instant as the startsAt in the fields below, since every offset is counted from
// here.
const QDateTime kStart(QDate(2026, 3, 5), QTime(10, 0), QTimeZone::utc());

std::vector<PhaseCase> phaseCases() {
  // The base for the other variants. Each is a copy with keys added, so the declined one has both
  // the start and the end.
  const Json start = {{"startsAt", "2026-03-05T10:00:00Z"}};
  Json withEnd = start;
  withEnd["endsAt"] = "2026-03-05T11:00:00Z";
  Json expiring = start;
  expiring["expiresAt"] = "2026-03-05T10:30:00Z";
  Json declined = withEnd;
  declined["kind"] = "meeting_invite";
  declined["label"] = "Declined";
  using P = MeetingPhase;
  // Minutes round up, so 61 seconds ahead reads as 2 min, but 20 seconds ahead is already
  // "Starting now". Soon includes exactly 15 minutes (900 s), and 960 s is later. The end itself
  // counts as over: 3600 s is 11:00 sharp. Without an end, expiresAt at 1800 s closes the meeting.
  // A declined invite is over even an hour before it starts.
  return {
      {"TenMinutesAhead", start, -600, P::soon, "Starts in 10 min"},
      {"SixtyOneSecondsRoundsUp", start, -61, P::soon, "Starts in 2 min"},
      {"ThirtySecondsAhead", start, -30, P::soon, "Starts in 1 min"},
      {"TwentySecondsAhead", start, -20, P::soon, "Starting now"},
      {"FifteenMinutesIsStillSoon", start, -900, P::soon, "Starts in 15 min"},
      {"SixteenMinutesAhead", start, -960, P::later, std::nullopt},
      {"Started", withEnd, 60, P::live, "In progress"},
      {"Ended", withEnd, 3600, P::over, std::nullopt},
      {"ExpiryEndsItWithoutAnEnd", expiring, 1800, P::over, std::nullopt},
      {"DeclinedBeforeItStarts", declined, -3600, P::over, std::nullopt},
      {"NoStart", Json::object(), 0, P::later, std::nullopt},
  };
}

class MeetingPhaseTest : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(MeetingPhaseTest, FollowsTheClock) {
  const ForYouCard card = cardFrom(GetParam().fields);
  // The case without a start still needs a present moment, and with an offset of 0 it gets kStart.
  const QDateTime now = kStart.addSecs(GetParam().secondsAfterStart);
  EXPECT_EQ(card.phaseAt(now), GetParam().phase);
  EXPECT_EQ(card.statusAt(now), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Meetings, MeetingPhaseTest, ::testing::ValuesIn(phaseCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeetingCard, WhileLiveOffersOnlyLinksAndDismissAndReadsTheInvite) {
  // There is no endsAt, so the meeting is live at any moment shortly after the start. The three
  // actions differ in style: a link, one with no style, and a dismiss.
  const ForYouCard card = cardFrom({{"kind", "meeting_invite"},
                                    {"label", "Accepted"},
                                    {"startsAt", "2026-03-05T10:00:00Z"},
                                    {"facts",
                                     {{{"label", "Agenda"}, {"value", "  "}},
                                      {{"label", "Where"}, {"value", "Room 2"}},
                                      {{"label", "Agenda"}, {"value", "Roadmap"}}}},
                                    {"actions",
                                     {{{"id", "join"}, {"label", "Join"}, {"style", "link"}},
                                      {{"id", "move"}, {"label", "Move"}},
                                      {{"id", "hide"}, {"label", "Hide"}, {"style", "dismiss"}}}}});
  // An hour before the start nothing is filtered. Five seconds after it, "move" is gone and the
  // other two keep their order.
  EXPECT_EQ(card.actionsAt(kStart.addSecs(-3600)).size(), 3);
  const QList<ForYouAction> live = card.actionsAt(kStart.addSecs(5));
  ASSERT_EQ(live.size(), 2);
  EXPECT_EQ(live[0].id, "join");
  EXPECT_EQ(live[1].id, "hide");
  EXPECT_EQ(card.inviteAnswer(), "Accepted");
  EXPECT_EQ(card.inviteAgenda(), "Roadmap");  // the blank agenda fact was dropped on reading
  // Of the three facts the blank one is dropped and the agenda is read separately, which leaves
  // only "Where" as a row.
  EXPECT_EQ(card.inviteRows().size(), 1);
  // This card has a label but no kind, and it gives no answer.
  EXPECT_EQ(cardFrom({{"label", "Declined"}}).inviteAnswer(), std::nullopt);
}

TEST(ForYouCard, EventPropertiesNameTheCardAndTheAction) {
  const ForYouCard card =
      cardFrom({{"category", "mail"},
                {"kind", "reply_drafts"},
                {"actions", {{{"id", "send"}, {"label", "Send"}, {"style", "primary"}}}}});
  // The category goes out under its wire name, and the action adds its id, style and label to what
  // describes the card.
  EXPECT_EQ(forYouEventProperties(card, card.actions.first()), (Json{{"card_id", "c1"},
                                                                     {"card_category", "mail"},
                                                                     {"card_kind", "reply_drafts"},
                                                                     {"action_id", "send"},
                                                                     {"action_style", "primary"},
                                                                     {"action_label", "Send"}}));
  // A missing kind leaves its key out altogether, while the category key is always there, even
  // when empty.
  EXPECT_EQ(forYouEventProperties(cardFrom(Json::object())),
            (Json{{"card_id", "c1"}, {"card_category", ""}}));
}

// ---- outcomes

struct OutcomeCase {
  // Also used as the test's name, so letters and digits only.
  const char* name;
  Json reply;
  // nullopt means that the reply can't be used as an outcome.
  std::optional<ForYouOutcome> outcome;
};

std::vector<OutcomeCase> outcomeCases() {
  const Json card = {{"id", "n1"}, {"title", "Next"}};
  // Dereferenced without a check: the JSON above has an id and a title, which is all that parsing
  // asks for.
  const ForYouCard parsed = *ForYouCard::tryParse(card);
  const Json send = {{"id", "s1"}, {"at", "2026-03-05T10:00:00Z"}};
  // A flag counts only when it is a real true, so "stays": "true" is false. Text is trimmed when
  // there is no kind, but a dismissed reply keeps " Hidden " as sent. A send without a time makes
  // the sending reply unusable, whereas an updated reply with an unreadable card is still an
  // answer, with nothing in it. Connecting needs an accountId under need; a use entry whose
  // accountId is a number is skipped, and a missing app name leaves "Connect " with its space.
  return {
      {"TaskWithOnlyAConversation",
       {{"kind", "task"}, {"conversationId", "c9"}},
       ForYouTask{"c9", false, false}},
      {"TaskStaysOnlyForTrue",
       {{"kind", "task"}, {"conversationId", "c9"}, {"stays", "true"}, {"atStart", true}},
       ForYouTask{"c9", false, true}},
      {"TaskWithoutConversation", {{"kind", "task"}}, std::nullopt},
      {"Open",
       {{"kind", "open"}, {"url", "/apps/gmail"}, {"app", "gmail"}},
       ForYouOpen{"/apps/gmail", "gmail"}},
      {"OpenWithoutUrl", {{"kind", "open"}, {"url", ""}}, std::nullopt},
      {"Dismissed", {{"kind", "dismissed"}, {"said", " Hidden "}}, ForYouDismissed{" Hidden "}},
      {"Snoozed", {{"kind", "snoozed"}}, ForYouSnoozed{}},
      {"SendingWithoutASend", {{"kind", "sending"}, {"send", {{"id", "s1"}}}}, std::nullopt},
      {"UpdatedWithAnUnreadableCard",
       {{"kind", "updated"}, {"card", {{"id", "x"}}}},
       ForYouAnswered{std::nullopt, std::nullopt}},
      {"AnsweredWithACard",
       {{"kind", "answered"}, {"card", card}, {"said", "Done"}},
       ForYouAnswered{parsed, "Done"}},
      {"NoKindACardAndAnEmptySaid",
       {{"card", card}, {"said", "  "}},
       ForYouAnswered{parsed, std::nullopt}},
      {"NoKindOnlySaid", {{"said", " Noted. "}}, ForYouSaid{"Noted."}},
      {"NoKindNothing", {{"kind", "mystery"}}, std::nullopt},
      {"NotAnObject", Json::array(), std::nullopt},
      {"ConnectWithoutAppName",
       {{"kind", "connect"},
        {"title", "Needs Gmail"},
        {"need", {{"accountId", "a1"}, {"app", "gmail"}}},
        {"use",
         {{{"accountId", 5}, {"address", "x@y"}}, {{"accountId", "a2"}, {"address", "w@y"}}}}},
       ForYouConnect{"Needs Gmail", "", "a1", "gmail", "", {{"a2", "w@y"}}, "Connect ", "Not now"}},
      {"ConnectWithoutANeed", {{"kind", "connect"}, {"need", {{"app", "gmail"}}}}, std::nullopt},
  };
}

class ForYouOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(ForYouOutcomeTest, ReadsWhatTheServiceAnswered) {
  // Compares which kind of outcome it is as well as its fields, so the right text in the wrong
  // kind fails too.
  EXPECT_EQ(parseForYouOutcome(GetParam().reply), GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ForYouOutcomeTest, ::testing::ValuesIn(outcomeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ForYouOutcome, ASendingReplyCarriesItsSend) {
  // Here the send has both an id and a time. The table's sending case lacks the time and gives no
  // outcome.
  const auto outcome = parseForYouOutcome(
      Json{{"kind", "sending"},
           {"send", {{"id", "s1"}, {"at", "2026-03-05T10:00:00Z"}, {"to", "Asha"}}}});
  ASSERT_TRUE(outcome);
  // std::get throws on the wrong alternative, so the test stops here with a plain failure instead.
  ASSERT_TRUE(std::holds_alternative<ForYouSending>(*outcome));
  EXPECT_EQ(std::get<ForYouSending>(*outcome).send.to, "Asha");
}

// ---- the deck

Json deckCard(const char* id, const char* category, std::optional<const char*> tier = {}) {
  // The id doubles as the title, because a card without a title would be dropped from the deck.
  Json card = {{"id", id}, {"title", id}, {"category", category}};
  if (tier) card["tier"] = *tier;
  return card;
}

// Reduces a deck to its ids in deck order, so grouping can be checked in a single comparison.
QStringList idsOf(const ForYouDeck& deck) {
  QStringList ids;
  for (const ForYouCard& card : deck.cards) ids << card.id;
  return ids;
}

TEST(ForYouDeck, GroupsInboxCardsByTierWhereTheFirstOneStood) {
  // The inbox cards B, D and E are gathered where B stood, right after A, and C moves behind them.
  // Within the group needs_ok comes before done, and E, which has no tier, comes last: A, D, B, E,
  // C.
  const ForYouDeck deck = ForYouDeck::fromJson(
      Json{{"cards",
            {deckCard("A", "mail"), deckCard("B", "inbox", "done"), deckCard("C", "calendar"),
             deckCard("D", "inbox", "needs_ok"), deckCard("E", "inbox")}}});
  EXPECT_EQ(idsOf(deck), (QStringList{"A", "D", "B", "E", "C"}));

  // Without inbox cards the order is left alone. The entry with only an id has no title, so it is
  // skipped without spoiling the rest of the deck.
  const ForYouDeck plain = ForYouDeck::fromJson(Json{
      {"cards",
       {deckCard("Z", "mail"), deckCard("Y", "goals"), {{"id", "bad"}}, deckCard("X", "travel")}}});
  EXPECT_EQ(idsOf(plain), (QStringList{"Z", "Y", "X"}));

  // Cards of equal tier keep their order: 1 stays before 3, and 2, without a tier, goes behind
  // both.
  const ForYouDeck ties = ForYouDeck::fromJson(Json{
      {"cards",
       {deckCard("1", "inbox", "ask"), deckCard("2", "inbox"), deckCard("3", "inbox", "ask")}}});
  EXPECT_EQ(idsOf(ties), (QStringList{"1", "3", "2"}));
}

TEST(ForYouDeck, TellsNoPillsFromAnEmptyListAndDropsPillsThatDoNothing) {
  const Json chat = {{"id", "p1"}, {"label", "Hi"}, {"action", {{"type", "chat"}, {"text", "hi"}}}};
  // A missing pills key, or one that isn't a list, is nullopt. A list whose only pill is unusable
  // is an empty list instead, so callers must not treat the two as the same.
  EXPECT_EQ(ForYouDeck::fromJson(Json{{"cards", Json::array()}}).pills, std::nullopt);
  EXPECT_EQ(ForYouDeck::fromJson(Json{{"pills", "none"}}).pills, std::nullopt);
  EXPECT_EQ(ForYouDeck::fromJson(Json{{"pills", {{{"id", "p"}}}}}).pills, QList<HomePill>{});
  // Five pills go in and two come out, with p3 as the second. So p4, whose action type is "share",
  // and the pill with a blank id are both dropped.
  const ForYouDeck deck = ForYouDeck::fromJson(
      Json{{"refreshing", true},
           {"pills",
            {chat,
             {{"id", "p2"}, {"label", "Card"}, {"action", {{"type", "card"}, {"cardId", "c1"}}}},
             {{"id", "p3"},
              {"label", "Open"},
              {"action", {{"type", "open"}, {"screen", " drafts "}}},
              {"image", {{"url", "/v1/pill-art/../x"}}}},
             {{"id", "p4"}, {"label", "Odd"}, {"action", {{"type", "share"}}}},
             {{"id", " "}, {"label", "No id"}, {"action", {{"type", "chat"}, {"text", "x"}}}}}}});
  EXPECT_TRUE(deck.refreshing);
  ASSERT_EQ(deck.pills->size(), 2);
  // The screen name is trimmed, so " drafts " still matches.
  EXPECT_EQ(deck.pills->at(1).action, HomePillAction(HomePillOpen{"drafts"}));
  // An image path that climbs with ".." is refused, but only the image goes; the pill itself
  // stays.
  EXPECT_EQ(deck.pills->at(1).image, std::nullopt);
  // Something that isn't an object gives an empty deck rather than an exception.
  EXPECT_EQ(ForYouDeck::fromJson("a deck").cards.size(), 0);
}

TEST(HomePill, IsLiveUntilItsExpiry) {
  const QDateTime now(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc());
  // Made without an expiry, and such a pill is live.
  HomePill pill{.id = "p", .label = "P", .action = HomePillChat{"hi"}};
  EXPECT_TRUE(pill.isLiveAt(now));
  // The expiry moment itself is already too late: the pill is live one millisecond before it and
  // not at it.
  pill.expiresAt = now;
  EXPECT_FALSE(pill.isLiveAt(now));
  EXPECT_TRUE(pill.isLiveAt(now.addMSecs(-1)));
}

TEST(HomeDeckPlace, StandsOnTheRememberedCardElseTheIndexWithinTheList) {
  // The remembered card isn't in any list below, so the index decides. Index 7 is pulled back to
  // 2, the last of three, and an empty list gives 0, which a caller must not use to read an
  // element.
  const HomeDeckPlace place{"gone", 7, false};
  EXPECT_EQ(place.indexIn({"a", "b", "c"}), 2);
  EXPECT_EQ(place.indexIn({}), 0);
  // A remembered card that is still there wins over the index: "b" stands at 1 although the index
  // says 0.
  EXPECT_EQ((HomeDeckPlace{"b", 0, false}.indexIn({"a", "b", "c"})), 1);
  // With no card remembered, a negative index is raised to 0.
  EXPECT_EQ((HomeDeckPlace{std::nullopt, -3, false}.indexIn({"a"})), 0);
  // Passing nullopt keeps the remembered id, so copyWith can't be used to clear it.
  const HomeDeckPlace moved = place.copyWith(std::nullopt, 1, true);
  EXPECT_EQ(moved, (HomeDeckPlace{"gone", 1, true}));
}

}  // namespace
