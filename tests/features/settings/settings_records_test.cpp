/*
 * Checks how the settings records are read from JSON and written back, as plain values without a
 * service or fixture. Reading is lenient: a missing or unknown value falls back to a default
 * instead of failing. Writing is compared as dumped text, so key order, date format and the choice
 * between null and an absent key all count. The two enum fields run as parameterised suites, the
 * rest as single tests.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "core/utils/json.h"
#include "features/settings/domain/memory.h"
#include "features/settings/domain/routine.h"
#include "features/settings/domain/rule.h"
#include "features/settings/domain/saved_password.h"
#include "features/settings/domain/saved_session.h"

namespace {

// The value a missing date is read as, and written back as 1970-01-01T00:00:00.000Z.
const QDateTime kEpoch = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());

Json parse(const char* text) { return Json::parse(text); }

struct DecisionCase {
  const char* json;
  RuleDecision expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DecisionCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.json; }

class RuleDecisionReading : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(RuleDecisionReading, OnlyTheExactWireNamesCount) {
  EXPECT_EQ(Rule::fromJson(parse(GetParam().json)).decision, GetParam().expected)
      << GetParam().json;
}

// Matching is exact and case-sensitive: "Allow" and "always" are no wire names and read as ask,
// just like null or a missing key. An unclear reply therefore never turns into permission.
INSTANTIATE_TEST_SUITE_P(
    Replies, RuleDecisionReading,
    ::testing::Values(DecisionCase{R"({"decision":"allow"})", RuleDecision::allow},
                      DecisionCase{R"({"decision":"never"})", RuleDecision::never},
                      DecisionCase{R"({"decision":"ask"})", RuleDecision::ask},
                      DecisionCase{R"({"decision":"Allow"})", RuleDecision::ask},
                      DecisionCase{R"({"decision":"always"})", RuleDecision::ask},
                      DecisionCase{R"({"decision":null})", RuleDecision::ask},
                      DecisionCase{R"({})", RuleDecision::ask}));

struct StoreCase {
  const char* json;
  SecretStoreKind expected;
};

void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.json; }

class SecretStoreReading : public ::testing::TestWithParam<StoreCase> {};

// Passwords and sessions must agree on the store, so the same JSON is read through both types.
TEST_P(SecretStoreReading, OnlyTheWireName1passwordIsTheVault) {
  EXPECT_EQ(SavedPassword::fromJson(parse(GetParam().json)).store, GetParam().expected)
      << GetParam().json;
  EXPECT_EQ(SavedSession::fromJson(parse(GetParam().json)).store, GetParam().expected)
      << GetParam().json;
}

// The second case is the enumerator's own spelling, which is not the wire name and so reads as
// local.
INSTANTIATE_TEST_SUITE_P(
    Replies, SecretStoreReading,
    ::testing::Values(StoreCase{R"({"store":"1password"})", SecretStoreKind::onePassword},
                      StoreCase{R"({"store":"onePassword"})", SecretStoreKind::local},
                      StoreCase{R"({"store":"onepassword"})", SecretStoreKind::local},
                      StoreCase{R"({"store":"local"})", SecretStoreKind::local},
                      StoreCase{R"({})", SecretStoreKind::local}));

TEST(SettingsRecords, AMissingFieldTakesItsDefault) {
  const Memory memory = Memory::fromJson(parse(R"({"text":"Likes tea"})"));
  EXPECT_EQ(memory.id, "");
  EXPECT_EQ(memory.text, "Likes tea");
  EXPECT_EQ(memory.createdAt, kEpoch);
  const Rule rule = Rule::fromJson(Json::object());
  EXPECT_EQ(rule.action, "");
  EXPECT_EQ(rule.createdAt, kEpoch);
  const SavedSession session = SavedSession::fromJson(parse(R"({"site":"a.com"})"));
  EXPECT_EQ(session.savedAt, kEpoch);
  // Another type is read by the readers' rules: a number as its text.
  EXPECT_EQ(Memory::fromJson(parse(R"({"id":12,"text":"x"})")).id, "12");
}

TEST(SettingsRecords, ToJsonKeepsTheKeyOrderAndWritesDatesInUtc) {
  // The input has its keys in another order and a +02:00 offset. The output follows the record's
  // order, and 12:30 becomes 10:30 UTC with milliseconds.
  const Memory memory =
      Memory::fromJson(parse(R"({"createdAt":"2024-05-01T12:30:00+02:00","text":"t","id":"m1"})"));
  EXPECT_EQ(memory.toJson().dump(),
            R"({"id":"m1","text":"t","createdAt":"2024-05-01T10:30:00.000Z"})");
  // There is no createdAt here, yet the key is written with the epoch rather than left out.
  const Rule rule = Rule::fromJson(parse(R"({"id":"r1","action":"Pay","decision":"never"})"));
  EXPECT_EQ(
      rule.toJson().dump(),
      R"({"id":"r1","action":"Pay","decision":"never","createdAt":"1970-01-01T00:00:00.000Z"})");
  const SavedSession session =
      SavedSession::fromJson(parse(R"({"id":"s1","site":"a.com","store":"1password"})"));
  EXPECT_EQ(
      session.toJson().dump(),
      R"({"id":"s1","site":"a.com","store":"1password","savedAt":"1970-01-01T00:00:00.000Z"})");
}

TEST(SettingsRecords, APasswordEntryWritesItsNoteLastAndOnlyWhenThereIsOne) {
  // Left without its closing brace so that the cases below can append a field before closing the
  // object.
  const char* base =
      R"({"id":"p1","site":"a.com","username":"ada","createdAt":"2024-05-01T10:00:00Z")";
  const SavedPassword plain = SavedPassword::fromJson(parse((std::string(base) + "}").c_str()));
  EXPECT_EQ(plain.note, std::nullopt);
  // The store is written as "local" although the input had none, while the absent note gets no key
  // at all.
  EXPECT_EQ(
      plain.toJson().dump(),
      R"({"id":"p1","site":"a.com","username":"ada","createdAt":"2024-05-01T10:00:00.000Z","store":"local"})");
  const SavedPassword noted =
      SavedPassword::fromJson(parse((std::string(base) + R"(,"note":"work"})").c_str()));
  EXPECT_EQ(
      noted.toJson().dump(),
      R"({"id":"p1","site":"a.com","username":"ada","createdAt":"2024-05-01T10:00:00.000Z","store":"local","note":"work"})");
  // A password in a reply is not part of the record and is not written back.
  const SavedPassword echoed =
      SavedPassword::fromJson(parse((std::string(base) + R"(,"password":"hunter2"})").c_str()));
  // Equal to the record read without a password, so the extra key leaves no trace in the value.
  EXPECT_EQ(echoed, plain);
  EXPECT_FALSE(echoed.toJson().contains("password"));
}

TEST(Routine, ReadsEveryFieldAndWritesAllElevenKeys) {
  // Nine keys go in and eleven come out: connectionId and lastRunAt are written as null, unlike a
  // password entry's missing note. The next run at 09:00+01:00 is written as 08:00 UTC.
  const Routine routine = Routine::fromJson(parse(R"({
      "id":"rt1","name":"Morning","instruction":"Brief me","schedule":"0 8 * * 1-5",
      "timezone":"Europe/London","enabled":false,"conversationId":"c1",
      "nextRunAt":"2024-05-02T09:00:00+01:00","createdAt":"2024-05-01T10:00:00Z"})"));
  EXPECT_FALSE(routine.enabled);
  EXPECT_EQ(routine.conversationId, "c1");
  EXPECT_EQ(routine.connectionId, std::nullopt);
  EXPECT_EQ(routine.lastRunAt, std::nullopt);
  EXPECT_EQ(
      routine.toJson().dump(),
      R"({"id":"rt1","name":"Morning","instruction":"Brief me","schedule":"0 8 * * 1-5",)"
      R"("timezone":"Europe/London","enabled":false,"conversationId":"c1","connectionId":null,)"
      R"("lastRunAt":null,"nextRunAt":"2024-05-02T08:00:00.000Z",)"
      R"("createdAt":"2024-05-01T10:00:00.000Z"})");
}

TEST(Routine, OnlyAJsonFalsePausesIt) {
  EXPECT_TRUE(Routine::fromJson(parse(R"({"id":"a"})")).enabled);
  // The string "false" is not a JSON false, so the routine stays enabled.
  EXPECT_TRUE(Routine::fromJson(parse(R"({"enabled":"false"})")).enabled);
  EXPECT_TRUE(Routine::fromJson(parse(R"({"enabled":null})")).enabled);
  EXPECT_FALSE(Routine::fromJson(parse(R"({"enabled":false})")).enabled);
}

TEST(Routine, CopyWithChangesOnlyWhatIsGiven) {
  const Routine routine = Routine::fromJson(parse(R"({"id":"a","conversationId":"c1"})"));
  EXPECT_EQ(routine.copyWith(), routine);
  // The first argument is the conversation id, the second the enabled flag. A nullopt means
  // "keep", not "clear", so c1 is still there afterwards.
  const Routine paused = routine.copyWith(std::nullopt, false);
  EXPECT_FALSE(paused.enabled);
  EXPECT_EQ(paused.conversationId, "c1");
  EXPECT_EQ(routine.copyWith(QStringLiteral("c2")).conversationId, "c2");
  // The two differ in enabled alone, so this fails if the hash stops taking that field in.
  EXPECT_NE(qHash(paused), qHash(routine));
}

}  // namespace
