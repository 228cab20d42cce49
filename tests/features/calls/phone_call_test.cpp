/*
 * Checks the plain functions behind the call pages: JSON becomes a PhoneCall, and its phase,
 * title, status line, date, search match, turn times and outcome are worked out from that value.
 * Rules with many cases are tables run through a parameterised suite, so a new case there is one
 * more row. The current time and the zone are passed in as arguments, which keeps the date results
 * independent of the machine. Numbers read by the parser flow on into the turn estimates and the
 * length text, and the limit tests follow that same path.
 */
#include <gtest/gtest.h>

#include "core/text/bounded_markdown.h"
#include "core/utils/json.h"
#include "cpu_time.h"
#include "features/calls/domain/call_language.h"
#include "features/calls/domain/call_outcome.h"
#include "features/calls/domain/call_summary.h"
#include "features/calls/domain/call_words.h"
#include "features/calls/domain/turn_times.h"

namespace {

PhoneCall callOf(const Json& json) { return PhoneCall::fromJson(json); }

// Qt::ISODate honours an offset in the text, so "2026-03-05T09:05:00+05:30" becomes 03:35 UTC.
// Text with neither Z nor an offset would be read in the machine's own zone, so keep one of them
// in every literal.
QDateTime utc(const char* text) { return QDateTime::fromString(text, Qt::ISODate).toUTC(); }

struct PhaseCase {
  const char* status;
  bool ended;
  CallPhase phase;
};

// A known word wins over the ended flag: "ringing" with ended true is still ringing. Matching is
// case-sensitive, so "Completed" counts as unknown and, not having ended, reads as live. An
// unknown or empty word on an ended call reads as done.
const PhaseCase kPhases[] = {
    {"queued", false, CallPhase::placing},     {"initiated", false, CallPhase::placing},
    {"ringing", true, CallPhase::ringing},     {"call-disconnected", false, CallPhase::live},
    {"in-progress", true, CallPhase::live},    {"completed", false, CallPhase::done},
    {"no-answer", false, CallPhase::missed},   {"busy", true, CallPhase::missed},
    {"balance-low", false, CallPhase::failed}, {"canceled", false, CallPhase::failed},
    {"Completed", false, CallPhase::live},     {"hanging-up", true, CallPhase::done},
    {"deleted", false, CallPhase::live},       {"", true, CallPhase::done},
};

class CallPhaseTable : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(CallPhaseTable, ComesFromTheExactWordAndAnUnknownOneFromTheEnd) {
  EXPECT_EQ(callPhaseOf(GetParam().status, GetParam().ended), GetParam().phase);
}

INSTANTIATE_TEST_SUITE_P(Words, CallPhaseTable, ::testing::ValuesIn(kPhases));

// The JSON mixes good values with wrongly typed ones, to show that a bad entry inside a list is
// dropped or replaced without losing the rest of the call.
TEST(PhoneCall, ReadsEveryFieldWithItsFallbacks) {
  const PhoneCall call = callOf(Json::parse(R"({
    "id": "c1", "direction": "inbound", "to": "+919876543210", "callerName": "Asha",
    "note": "Ask about Saturday", "status": "completed", "summary": "She can come.",
    "durationSeconds": 61.6, "hasRecording": true, "conversationId": "v1",
    "startedAt": "2026-03-05T09:07:00Z", "endedAt": "2026-03-05T09:08:02Z",
    "transcript": [{"role": "assistant", "text": "Hi", "at": 0.5}, "junk", {"role": "human",
                   "text": "Hello"}],
    "questions": [{"id": "q1", "question": "Book it?", "options": ["Yes", 2], "open": true},
                  {"id": 7, "open": "yes"}]})"));
  EXPECT_EQ(call.direction, CallDirection::inbound);
  // 61.6 is rounded to the nearest second, not cut to 61.
  EXPECT_EQ(call.durationSeconds, 62);
  EXPECT_TRUE(call.hasRecording);
  EXPECT_EQ(call.endedAt, utc("2026-03-05T09:08:02Z"));
  ASSERT_TRUE(call.transcript);
  ASSERT_EQ(call.transcript->size(), 2);
  // The half second rounds up, so 0.5 becomes 1.
  EXPECT_EQ((*call.transcript)[0], (CallTurn{CallSpeaker::brivo, "Hi", 1}));
  // "junk" is not an object and leaves no gap, so the third entry sent is the second turn held. It
  // has no "at", which stays empty instead of turning into 0.
  EXPECT_EQ((*call.transcript)[1], (CallTurn{CallSpeaker::caller, "Hello", std::nullopt}));
  ASSERT_EQ(call.questions.size(), 2);
  EXPECT_EQ(call.questions[0], (PostCallQuestion{"q1", "Book it?", {"Yes", "2"}, true}));
  // The numeric id 7 is kept as the text "7", as the option 2 is above. "yes" is not a JSON
  // boolean, so the question is not open.
  EXPECT_EQ(call.questions[1], (PostCallQuestion{"7", "", {}, false}));

  // Fields of the wrong type behave as if they were absent: the text "61" is not converted to a
  // number, and an object in place of the transcript list gives no transcript at all, not an empty
  // one.
  const PhoneCall bare = callOf(Json::parse(R"({"durationSeconds": "61", "direction": 3,
                                              "transcript": {}, "questions": "no"})"));
  EXPECT_EQ(bare.durationSeconds, std::nullopt);
  EXPECT_EQ(bare.direction, CallDirection::outbound);
  EXPECT_EQ(bare.transcript, std::nullopt);
  EXPECT_TRUE(bare.questions.isEmpty());
  // A call without a start time gets the epoch in UTC, so startedAt still holds a valid time.
  EXPECT_EQ(bare.startedAt, QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()));
  // Bad fields are tolerated, but a top level that is not an object has nothing to read and
  // throws.
  EXPECT_THROW(callOf(Json::array()), FormatError);
}

// Two calls that differ just in caller name, conversation or start time compare equal, so equality
// can't be used to find out whether those three changed.
TEST(PhoneCall, EqualityLeavesOutWhatCannotChangeOnScreen) {
  PhoneCall a = callOf(Json::parse(R"({"id": "c1", "status": "ringing"})"));
  PhoneCall b = a;
  b.callerName = "Someone else";
  b.conversationId = "v9";
  b.startedAt = utc("2026-01-01T00:00:00Z");
  EXPECT_EQ(a, b);
  // No transcript and an empty transcript are different values; updatedBy relies on that
  // difference as well.
  b.transcript = QList<CallTurn>{};
  EXPECT_NE(a, b);
}

TEST(PhoneCall, AnUpdateWithoutTranscriptKeepsTheHeldTranscriptAndQuestions) {
  const PhoneCall held = callOf(Json::parse(R"({"id": "c1", "status": "in-progress",
      "transcript": [{"role": "assistant", "text": "Hi"}],
      "questions": [{"id": "q1", "question": "Old?", "open": true}]})"));
  // The questions travel with the transcript: this update brings q2 but no transcript, so q1 stays
  // while the status still moves on to completed.
  const PhoneCall update = callOf(Json::parse(R"({"id": "c1", "status": "completed",
      "questions": [{"id": "q2", "question": "New?", "open": true}]})"));
  const PhoneCall kept = held.updatedBy(update);
  EXPECT_EQ(kept.status, "completed");
  EXPECT_EQ(kept.transcript, held.transcript);
  EXPECT_EQ(kept.questions, held.questions);

  // An empty list is a transcript that was sent, so it replaces the held one, and the questions
  // are then taken from the update too, which has none.
  const PhoneCall emptied = held.updatedBy(callOf(Json::parse(R"({"id": "c1", "status": "completed",
                                            "transcript": []})")));
  EXPECT_EQ(emptied.transcript, QList<CallTurn>{});
  EXPECT_TRUE(emptied.questions.isEmpty());
}

struct StateCase {
  const char* json;
  const char* state;
};

// A pending question changes the wording of a live call alone here: the same "in-progress" reads
// "On the call" without it. The missed words get separate texts, although "no-answer" and "busy"
// share one phase.
const StateCase kStates[] = {
    {R"({"status": "queued"})", "Calling…"},
    {R"({"status": "ringing"})", "Ringing…"},
    {R"({"status": "in-progress"})", "On the call"},
    {R"({"status": "in-progress", "pendingQuestion": "Which day?"})", "Waiting on you"},
    {R"({"status": "completed"})", "Call ended"},
    {R"({"status": "no-answer"})", "Didn't pick up"},
    {R"({"status": "busy"})", "The line was busy"},
    {R"({"status": "error"})", "Couldn't connect"},
};

class CallStateTable : public ::testing::TestWithParam<StateCase> {};

TEST_P(CallStateTable, ReadsThePhase) {
  EXPECT_EQ(callState(callOf(Json::parse(GetParam().json))), GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(Phases, CallStateTable, ::testing::ValuesIn(kStates));

struct TitleCase {
  const char* callerName;
  const char* title;
  const char* initial;
  // Used by the rows that give three values; rows about the number's own format set it themselves.
  const char* to = "+91 98765 43210";
};

// Punctuation and spaces are cut from the ends and the first letter is raised, while the dot
// inside "Dr. Rao" stays. If nothing is left, as with " ,. ;", the number becomes the title and
// "#" the initial. The initial is the first letter, not the first character: "4 Seasons bakery"
// gives S.
const TitleCase kTitles[] = {
    {"  asha mehta, ", "Asha mehta", "A"},
    {"Dr. Rao!?", "Dr. Rao", "D"},
    {" ,. ;", "+91 98765 43210", "#"},
    {"", "+91 98765 43210", "#"},
    // The number as the service stores it reads as every other number in the app.
    {"", "+91 98765 43210", "#", "+919876543210"},
    {"", "+44 20 7946 0958", "#", "+44 20 7946 0958"},
    {"4 Seasons bakery.", "4 Seasons bakery", "S"},
};

class CallTitleTable : public ::testing::TestWithParam<TitleCase> {};

TEST_P(CallTitleTable, TrimsTheNameOrFallsBackToTheNumber) {
  PhoneCall call;
  call.to = GetParam().to;
  call.callerName = GetParam().callerName;
  EXPECT_EQ(callTitle(call), GetParam().title);
  EXPECT_EQ(callInitial(call), GetParam().initial);
}

INSTANTIATE_TEST_SUITE_P(Names, CallTitleTable, ::testing::ValuesIn(kTitles));

// A name of millions of characters, as a broken service may send: the title is what one line
// can show, found in a few milliseconds, so the list's rows and the call's page never lay out or
// elide the whole name.
TEST(CallTitle, AHugeNameCostsWhatOneLineShows) {
  PhoneCall call;
  call.to = "+91 98765 43210";
  // The second name is the hard one for trimming: 1,000,003 characters with a single letter near
  // the very end, so looking for the first letter or the last mark to keep could walk the whole
  // text.
  for (const QString& name :
       {QString(4'000'000, u'w'), QStringLiteral(", ").repeated(500'000) + QStringLiteral("x,,")}) {
    call.callerName = name;
    QString title;
    QString initial;
    // Both calls share one limit, and it is CPU time that counts, so a busy machine that makes the
    // test wait does not fail it.
    const auto took = cpuTimeOf([&] {
      title = callTitle(call);
      initial = callInitial(call);
    });
    EXPECT_LT(took, kResponsiveLimit)
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(title.size(), kMaxLineLength);
    // For the second name the front is a comma, which toUpper leaves alone. Its one letter lies
    // far beyond the title's end, hence the "#" initial below.
    EXPECT_EQ(title.front(), name.front().toUpper());
    EXPECT_EQ(initial, name.front() == u'w' ? "W" : "#");
  }
}

// The summary is held back while the call is live, even if it has already arrived. After the end
// it is shown trimmed, and a blank one gives way to the state text.
TEST(CallLine, IsTheSummaryOnlyOnceTheCallIsFinished) {
  PhoneCall call = callOf(Json::parse(R"({"status": "in-progress", "summary": " Done. "})"));
  EXPECT_EQ(callLine(call), "On the call");
  call.status = "completed";
  EXPECT_EQ(callLine(call), "Done.");
  call.summary = "  ";
  EXPECT_EQ(callLine(call), "Call ended");
}

// Negative lengths show as zero. Hours appear from 3600 seconds on, and minutes then take two
// digits: 3725 is 3600 + 2 × 60 + 5, so "1:02:05".
TEST(FormatCallLength, WritesMinutesThenHours) {
  EXPECT_EQ(formatCallLength(-5), "0:00");
  EXPECT_EQ(formatCallLength(65), "1:05");
  EXPECT_EQ(formatCallLength(3599), "59:59");
  EXPECT_EQ(formatCallLength(3600), "1:00:00");
  EXPECT_EQ(formatCallLength(3725), "1:02:05");
}

struct WhenCase {
  const char* time;
  const char* now;
  const char* when;
};

// In a zone east of UTC, so that the local day differs from the UTC one.
const WhenCase kWhens[] = {
    {"2026-03-05T09:05:00+05:30", "2026-03-05T23:59:00+05:30", "Today, 9:05"},
    {"2026-03-04T23:50:00+05:30", "2026-03-05T00:10:00+05:30", "Yesterday, 23:50"},
    {"2026-03-03T14:30:00+05:30", "2026-03-05T10:00:00+05:30", "3 Mar, 14:30"},
    {"2025-03-05T08:00:00+05:30", "2026-03-05T10:00:00+05:30", "5 Mar 2025, 8:00"},
    {"2025-12-31T23:30:00+05:30", "2026-01-01T00:05:00+05:30", "Yesterday, 23:30"},
    {"2026-03-06T08:00:00+05:30", "2026-03-05T10:00:00+05:30", "6 Mar, 8:00"},
};

class CallWhenTable : public ::testing::TestWithParam<WhenCase> {};

// Days are counted by date, not by 24 hours: 23:50 is "Yesterday" at 00:10, twenty minutes later,
// though both moments fall on 4 March in UTC. The year is written when it differs from now's, but
// "Yesterday" comes first, as on New Year's Day. A later day gets a plain date.
TEST_P(CallWhenTable, CountsCalendarDaysInTheLocalZone) {
  const QTimeZone kolkata("Asia/Kolkata");
  EXPECT_EQ(callWhen(utc(GetParam().time), utc(GetParam().now), kolkata), GetParam().when);
}

INSTANTIATE_TEST_SUITE_P(Days, CallWhenTable, ::testing::ValuesIn(kWhens));

struct MatchCase {
  const char* query;
  bool matches;
};

// A blank query matches everything. Digits are compared without their punctuation: "765-43"
// becomes 76543, found in 919876543210. "91" is in the number too, but two digits are too few to
// search it.
const MatchCase kMatches[] = {
    {"  ", true},     {"ASHA", true},    {"saturday", true}, {"she can", true}, {"98765", true},
    {"765-43", true}, {"(876) 5", true}, {"91", false},      {"12345", false},  {"bob", false},
};

class CallMatchesTable : public ::testing::TestWithParam<MatchCase> {};

TEST_P(CallMatchesTable, LooksInTheWordsThenInTheNumberFromThreeDigits) {
  PhoneCall call;
  call.to = "+91 98765-43210";
  call.callerName = "Asha";
  call.note = "About Saturday";
  call.summary = "She can come";
  EXPECT_EQ(callMatches(call, GetParam().query), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(Queries, CallMatchesTable, ::testing::ValuesIn(kMatches));

struct DialCase {
  const char* text;
  std::optional<QString> number;
};

// With a plus, 8 digits pass while 7 and 16 are refused. Without one, ten digits are kept as they
// are, a leading 0 before ten digits is dropped, and 91 before ten digits gains a plus. Eleven
// digits starting with 1 fit none of these forms.
std::vector<DialCase> dialCases() {
  return {
      {" +1 (415) 555-0199 ", QString("+14155550199")},
      {"+12345678", QString("+12345678")},
      {"+1234567", std::nullopt},
      {"+1234567890123456", std::nullopt},
      {"98765 43210", QString("9876543210")},
      {"098765 43210", QString("9876543210")},
      {"198765 43210", std::nullopt},
      {"91 98765 43210", QString("+919876543210")},
      {"12345", std::nullopt},
      {"", std::nullopt},
  };
}

class DialableTable : public ::testing::TestWithParam<DialCase> {};

TEST_P(DialableTable, GivesTheNumberToDialOrNone) {
  EXPECT_EQ(dialable(GetParam().text), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Numbers, DialableTable, ::testing::ValuesIn(dialCases()));

TEST(TurnTimes, UsesTheTurnsTimesOnlyWhenEveryTurnHasOne) {
  const QList<CallTurn> timed = {{CallSpeaker::brivo, "Hello", 0},
                                 {CallSpeaker::caller, "Hi", 4},
                                 {CallSpeaker::brivo, "Bye", 12}};
  EXPECT_EQ(turnTimes(timed, 60), (QList<qint64>{0, 4, 12}));
  // One turn without a time: all three are estimated from 10, 5 and 5 characters over 20 s.
  QList<CallTurn> partial = {{CallSpeaker::brivo, "0123456789", 0},
                             {CallSpeaker::caller, "abcde", std::nullopt},
                             {CallSpeaker::brivo, "vwxyz", 12}};
  // A turn starts after the share of characters spoken before it: 0, then 10/20 × 20 = 10, then
  // 15/20 × 20 = 15. The known time of 12 is not mixed in, since estimated and real times could
  // then run out of order.
  EXPECT_EQ(turnTimes(partial, 20), (QList<qint64>{0, 10, 15}));
  EXPECT_EQ(turnTimes(partial, std::nullopt), (QList<qint64>{0, 0, 0}));
  // With no characters at all there is no total to divide by, so the turns start at 0.
  partial = {{CallSpeaker::brivo, "", std::nullopt}, {CallSpeaker::caller, "", std::nullopt}};
  EXPECT_EQ(turnTimes(partial, 30), (QList<qint64>{0, 0}));
  EXPECT_TRUE(turnTimes({}, 30).isEmpty());
}

TEST(TurnTimes, StayWithinTheCallWhateverItsLength) {
  const QList<CallTurn> turns = {{CallSpeaker::brivo, "0123456789", std::nullopt},
                                 {CallSpeaker::caller, "abcde", std::nullopt}};
  // The extremes would overflow if multiplied by a character count, and the negative lengths would
  // put turns before the call's start.
  for (const qint64 length :
       std::initializer_list<qint64>{INT64_MAX, INT64_MIN, -1, kMaxCallSeconds}) {
    SCOPED_TRACE(length);
    for (const qint64 at : turnTimes(turns, length)) {
      EXPECT_GE(at, 0);
      EXPECT_LE(at, kMaxCallSeconds);
    }
  }
  // INT64_MAX is first brought down to the longest call. The second turn follows 10 of 15
  // characters, so it starts at two thirds of 604800, which is 403200.
  EXPECT_EQ(turnTimes(turns, INT64_MAX), (QList<qint64>{0, kMaxCallSeconds * 2 / 3}));
}

// Rounding comes before the range check: 604800.4 becomes 604800 and is accepted, 604800.6 becomes
// 604801 and is refused. Halves round away from zero, so -2.5 reads as -3. Small negative values
// are read as they are and dealt with by the functions that use them.
struct CallNumberCase {
  const char* json;  // the number as sent
  std::optional<qint64> read;
};

// Lengths and times from the service become whole seconds only within what a call can last.
const CallNumberCase kCallNumbers[] = {
    {"61.6", 62},
    {"-2.5", -3},
    {"-1", -1},
    {"604800", kMaxCallSeconds},
    {"604800.4", kMaxCallSeconds},
    {"604800.6", std::nullopt},
    {"604801", std::nullopt},
    {"-604801", std::nullopt},
    {"1e300", std::nullopt},
    {"-1e300", std::nullopt},
    {"9223372036854775807", std::nullopt},
    {"9223372036854775808", std::nullopt},
    {"18446744073709551615", std::nullopt},
    {"-9223372036854775808", std::nullopt},
    {"9.2233720368547758e18", std::nullopt},
};

class CallNumberTable : public ::testing::TestWithParam<CallNumberCase> {};

TEST_P(CallNumberTable, ReadsWithinTheLongestCall) {
  // Kept as text and spliced into the JSON, so that the parser sees the number just as written. No
  // single C++ number type could hold both 1e300 and 18446744073709551615 exactly.
  const std::string number = GetParam().json;
  const PhoneCall call =
      callOf(Json::parse(R"({"durationSeconds": )" + number +
                         R"(, "transcript": [{"text": "Hi", "at": )" + number + "}]}"));
  EXPECT_EQ(call.durationSeconds, GetParam().read);
  EXPECT_EQ(call.transcript->at(0).at, GetParam().read);
  // Nothing worked out from it leaves the call, or overflows on the way.
  for (const qint64 at : turnTimes(*call.transcript, call.durationSeconds))
    EXPECT_LE(std::abs(at), kMaxCallSeconds);
  EXPECT_FALSE(formatCallLength(call.durationSeconds.value_or(0)).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Numbers, CallNumberTable, ::testing::ValuesIn(kCallNumbers));

TEST(AwaitsSummary, HoldsForAFinishedCallWithoutSummaryUntil180Seconds) {
  PhoneCall call = callOf(Json::parse(R"({"status": "completed",
                                         "endedAt": "2026-03-05T09:00:00Z"})"));
  const QDateTime end = utc("2026-03-05T09:00:00Z");
  // The end of the wait is exclusive: 179 seconds after the call still waits, 180 does not.
  EXPECT_TRUE(awaitsSummary(call, end.addSecs(179)));
  EXPECT_FALSE(awaitsSummary(call, end.addSecs(180)));
  // A summary of spaces counts as none, as it does in callLine.
  call.summary = "  ";
  EXPECT_TRUE(awaitsSummary(call, end.addSecs(5)));
  call.summary = "Done";
  EXPECT_FALSE(awaitsSummary(call, end.addSecs(5)));
  call.summary.reset();
  call.status = "in-progress";
  EXPECT_FALSE(awaitsSummary(call, end.addSecs(5)));
  call.status = "completed";
  // Without an end time there is nothing to count the 180 seconds from, so a finished call does
  // not wait.
  call.endedAt.reset();
  EXPECT_FALSE(awaitsSummary(call, end.addSecs(5)));
}

TEST(CallForOutcome, TakesTheLatestCallOfTheConversationStartedBeforeTheMessage) {
  const auto call = [](const char* id, const char* conversation, const char* started) {
    PhoneCall c;
    c.id = id;
    c.conversationId = QString(conversation);
    c.startedAt = utc(started);
    return c;
  };
  // The order matters: tie-a and tie-b start at the same moment, and the one listed first must
  // win. "other" belongs to another conversation and must be passed over even when its time fits.
  const QList<PhoneCall> calls = {
      call("other", "v2", "2026-03-05T09:30:00Z"), call("later", "v1", "2026-03-05T11:00:00Z"),
      call("first", "v1", "2026-03-05T09:00:00Z"), call("tie-a", "v1", "2026-03-05T10:00:00Z"),
      call("tie-b", "v1", "2026-03-05T10:00:00Z")};
  // At 10:30 the call from 11:00 is still to come, so the two from 10:00 are the latest. At 09:45
  // below, only "first" is left of v1.
  EXPECT_EQ(callForOutcome(calls, "v1", utc("2026-03-05T10:30:00Z"))->id, "tie-a");
  EXPECT_EQ(callForOutcome(calls, "v1", utc("2026-03-05T09:45:00Z"))->id, "first");
  EXPECT_EQ(callForOutcome(calls, "v1", utc("2026-03-05T08:00:00Z")), std::nullopt);
  EXPECT_EQ(callForOutcome(calls, "v3", utc("2026-03-05T12:00:00Z")), std::nullopt);
}

// The title must begin with "Call with" and a space, so "Call withAsha" fails. A text beginning
// "Message from" marks a passed-on message, and the words in the text can't stand in for a missing
// title.
TEST(IsCallOutcome, NeedsTheTitleAndNoPassedOnMessage) {
  EXPECT_TRUE(isCallOutcome(QString("Call with Asha"), "She can come."));
  EXPECT_FALSE(isCallOutcome(QString("Call with Asha"), "Message from Asha: hi"));
  EXPECT_FALSE(isCallOutcome(QString("Call withAsha"), "x"));
  EXPECT_FALSE(isCallOutcome(std::nullopt, "Call with Asha"));
}

// wireName and label are separate texts for one language: lower case for the first, capitalised
// for the second.
TEST(CallLanguage, ListsElevenLanguagesEnglishFirst) {
  ASSERT_EQ(callLanguages().size(), 11);
  EXPECT_EQ(callLanguages().first(), CallLanguage::english);
  EXPECT_EQ(wireName(CallLanguage::bangla), "bangla");
  EXPECT_EQ(label(CallLanguage::punjabi), "Punjabi");
}

}  // namespace
