// The records of trusted people and places as the service sends them and as drafts go back.
#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "features/connections/domain/connection.h"

namespace {

// Checks how JSON from the service becomes connections, details and drafts, and what a draft looks
// like when it goes back. Reading is lenient: a missing or odd value falls back to a default, but
// a record without a usable id or name is dropped whole. Many cases start from the small valid
// record built here and change a few keys, so a failure points at those keys. The later tests
// cover the reply to a told sentence, which either makes a fresh draft through fromParsed or is
// folded into the user's own through mergedWith.
Json person(Json extra = Json::object()) {
  Json c{{"id", "p1"}, {"name", "Asha"}, {"phone", "98765 43210"}};
  // An extra replaces a base key of the same name, and a null extra leaves the key present with a
  // null value. A record without an id therefore has to be written out by hand below.
  for (auto& [key, value] : extra.items()) c[key] = value;
  return c;
}

struct UnreadableCase {
  // Becomes part of the test name, so it must be unique in its table and made of letters, digits
  // or underscores.
  const char* name;
  Json value;
};

std::vector<UnreadableCase> unreadableCases() {
  // Id and name are trimmed before they are judged, so spaces alone count as missing. The first
  // case wraps a good record in an array, which is still not an object. Braces around pairs that
  // start with a string make a JSON object, hence the double braces passed to person().
  return {
      {"NotAnObject", Json::array({person()})},  {"NameOnlySpaces", person({{"name", "   "}})},
      {"IdMissing", Json{{"name", "Asha"}}},     {"IdOnlySpaces", person({{"id", "  "}})},
      {"NameNull", person({{"name", nullptr}})},
  };
}

class UnreadableConnection : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableConnection, IsDroppedAndMakesADetailUnreadable) {
  EXPECT_FALSE(Connection::tryParse(GetParam().value));
  EXPECT_FALSE(ConnectionDetail::tryParse(GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(Records, UnreadableConnection, ::testing::ValuesIn(unreadableCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectionRecord, TrimsOnlyIdAndNameAndFillsWhatIsMissing) {
  // Text is accepted where a number is expected but not where a boolean is: "7" is read as 7,
  // while "true" leaves optedOut false. The category is absent and becomes "Others".
  const auto c = Connection::tryParse(person({{"id", " p1 "},
                                              {"name", "  Asha "},
                                              {"phone", " +91 98765 43210 "},
                                              {"optedOut", "true"},
                                              {"contactCount", "7"},
                                              {"lastActivity", "Asked for onions"}}));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->id, "p1");
  EXPECT_EQ(c->draft.name, "Asha");
  // Held as sent; trimmed only when it goes back.
  EXPECT_EQ(c->draft.phone, " +91 98765 43210 ");
  EXPECT_EQ(c->draft.toJson()["phone"], "+91 98765 43210");
  EXPECT_EQ(c->draft.category, "Others");
  EXPECT_FALSE(c->draft.optedOut);  // only a real boolean counts
  EXPECT_EQ(c->contactCount, 7);
  EXPECT_FALSE(c->lastActivity);  // a string, not an object
  EXPECT_EQ(c->number(), " +91 98765 43210 ");
}

struct EnumCase {
  const char* name;
  Json kind;
  Json channel;
  ConnectionKind expectedKind;
  ConnectionChannel expectedChannel;
};

std::vector<EnumCase> enumCases() {
  return {
      {"AsSent", "business", "sms", ConnectionKind::business, ConnectionChannel::sms},
      {"Call", "person", "call", ConnectionKind::person, ConnectionChannel::call},
      {"CapitalsMatchNothing", "Business", "SMS", ConnectionKind::person,
       ConnectionChannel::whatsapp},
      {"Absent", nullptr, nullptr, ConnectionKind::person, ConnectionChannel::whatsapp},
      {"Unknown", "robot", "pigeon", ConnectionKind::person, ConnectionChannel::whatsapp},
  };
}

class ConnectionEnums : public ::testing::TestWithParam<EnumCase> {};

TEST_P(ConnectionEnums, FallBackToPersonAndWhatsApp) {
  Json value = person();
  // A null in the table means that the key is left out of the record, so the Absent case tests a
  // missing key and not a null one.
  if (!GetParam().kind.is_null()) value["kind"] = GetParam().kind;
  if (!GetParam().channel.is_null()) value["channel"] = GetParam().channel;
  const auto c = Connection::tryParse(value);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->draft.kind, GetParam().expectedKind);
  EXPECT_EQ(c->draft.channel, GetParam().expectedChannel);
}

INSTANTIATE_TEST_SUITE_P(Records, ConnectionEnums, ::testing::ValuesIn(enumCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectionRecord, ADetailKeepsReadableActivityAndEveryRoutine) {
  Json value = person({{"lastActivity", {{"summary", "Called"}, {"at", "2026-03-01T10:00:00Z"}}}});
  // Five entries go in and two come out. An entry needs an id and a createdAt: a3 lacks the time,
  // the next has an empty id and the last is plain text. a2 stays without a summary, and its kind
  // "reminder" is read as a note.
  value["activity"] = Json::array({
      {{"id", "a1"},
       {"kind", "request"},
       {"summary", "Asked"},
       {"createdAt", "2026-03-01T10:00:00Z"}},
      {{"id", "a2"}, {"kind", "reminder"}, {"createdAt", "2026-03-02T10:00:00Z"}},
      {{"id", "a3"}, {"kind", "handoff"}},  // no createdAt
      {{"id", ""}, {"createdAt", "2026-03-02T10:00:00Z"}},
      "not an entry",
  });
  // The bare 5 is not an object and is left out, so one routine remains.
  value["routines"] = Json::array({{{"id", "r1"}, {"name", "Meal plan"}}, 5});
  const auto detail = ConnectionDetail::tryParse(value);
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->connection.lastActivity, "Called");
  ASSERT_EQ(detail->activity.size(), 2);
  EXPECT_EQ(detail->activity[0].kind, ActivityKind::request);
  EXPECT_EQ(detail->activity[1].kind, ActivityKind::note);
  EXPECT_FALSE(detail->activity[0].conversationId);
  ASSERT_EQ(detail->routines.size(), 1);
  EXPECT_EQ(detail->routines[0].name, "Meal plan");
}

TEST(ConnectionDraftJson, APersonSendsNoBusinessFieldsAndEveryKeyInOrder) {
  const ConnectionDraft business{.kind = ConnectionKind::business,
                                 .name = " Vintra ",
                                 .address = " 12 Lake Road ",
                                 .contactPerson = "Nina",
                                 .hours = "9-5",
                                 .quietStart = " 22:00",
                                 .quietEnd = "07:00"};
  const Json sent = business.toJson();
  std::vector<std::string> keys;
  // The expected order is not alphabetical, so this check relies on a Json type that keeps keys in
  // the order they were added. All 18 keys are sent although the draft sets seven of them.
  for (const auto& [key, value] : sent.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"kind", "name", "phone", "whatsapp", "category", "role",
                                            "services", "instructions", "language", "address",
                                            "location", "contactPerson", "hours", "contactTimes",
                                            "channel", "quietStart", "quietEnd", "optedOut"}));
  EXPECT_EQ(sent["name"], "Vintra");
  EXPECT_EQ(sent["address"], "12 Lake Road");
  EXPECT_EQ(sent["quietStart"], " 22:00");  // quiet hours go as held

  // The copy still holds the business fields; toJson() blanks them because of the kind. They go
  // out as empty strings, not as absent keys.
  const Json asPerson = business.copyWith({.kind = ConnectionKind::person}).toJson();
  EXPECT_EQ(asPerson["address"], "");
  EXPECT_EQ(asPerson["contactPerson"], "");
  EXPECT_EQ(asPerson["hours"], "");
  EXPECT_EQ(asPerson["kind"], "person");
}

TEST(ConnectionDraftCopy, ChangesOnlyWhatIsGiven) {
  const ConnectionDraft draft{.name = "Asha", .phone = "1", .role = "Cook", .optedOut = true};
  // Name, phone, role and optedOut differ from their defaults, so a copy that lost one of them
  // would not equal this draft.
  ConnectionDraft expected = draft;
  expected.channel = ConnectionChannel::sms;
  EXPECT_EQ(draft.copyWith({.channel = ConnectionChannel::sms}), expected);
}

TEST(ConnectionDraftParsed, ReadsTheReplyAndNothingTheReplyCannotSet) {
  EXPECT_EQ(ConnectionDraft::fromParsed(Json::object(), "Health & Care"),
            (ConnectionDraft{.category = "Health & Care"}));
  // A phone sent as a JSON number becomes its digits as text. Location and optedOut are in the
  // reply but do not reach the draft.
  const ConnectionDraft read = ConnectionDraft::fromParsed(Json{{"kind", "business"},
                                                                {"name", " Vintra "},
                                                                {"phone", 9876543210},
                                                                {"channel", "call"},
                                                                {"location", "Near the lake"},
                                                                {"optedOut", true}},
                                                           "Others");
  EXPECT_EQ(read.kind, ConnectionKind::business);
  EXPECT_EQ(read.name, " Vintra ");  // trimmed only when sent
  EXPECT_EQ(read.phone, "9876543210");
  EXPECT_EQ(read.channel, ConnectionChannel::call);
  EXPECT_EQ(read.location, "");
  EXPECT_FALSE(read.optedOut);
  // With no earlier draft to keep, an empty channel falls back to WhatsApp; mergedWith keeps the
  // current channel instead.
  EXPECT_EQ(ConnectionDraft::fromParsed(Json{{"channel", ""}}, "Others").channel,
            ConnectionChannel::whatsapp);
}

// What a sentence read by the service does to the form's draft.
struct MergeCase {
  const char* name;
  ConnectionDraft current;
  Json reply;
  ConnectionDraft expected;
};

std::vector<MergeCase> mergeCases() {
  // Kind, category and channel all differ from their defaults, so a merge that reset one of them
  // would show.
  const ConnectionDraft business{.kind = ConnectionKind::business,
                                 .name = "Vintra",
                                 .category = "Fitness & Wellness",
                                 .channel = ConnectionChannel::call};
  // A reply can turn a person into a business but not back, and its other values still count:
  // "person" with a phone leaves the business as it is and adds the phone. A category is taken
  // unless it is "Others" or not text. Text fills a field that is blank, where spaces count as
  // blank: the phone "  " becomes "98765 43210", while the typed name Asha beats Tavni.
  return {
      {"ABusinessStaysABusiness", business, Json{{"kind", "person"}, {"phone", "98765 43210"}},
       business.copyWith({.phone = "98765 43210"})},
      {"AbsentKindChangesNothing", business, Json{{"role", "Studio"}},
       business.copyWith({.role = "Studio"})},
      {"BusinessIsTaken", ConnectionDraft{}, Json{{"kind", "business"}},
       ConnectionDraft{.kind = ConnectionKind::business}},
      {"OthersKeepsTheChosenCategory", business, Json{{"category", "Others"}}, business},
      {"ANonTextCategoryKeepsIt", business, Json{{"category", 4}}, business},
      {"ANewCategoryIsTaken", business, Json{{"category", "Health & Care"}},
       business.copyWith({.category = "Health & Care"})},
      {"AnEmptyChannelKeepsIt", business, Json{{"channel", ""}}, business},
      {"AChannelIsTaken", business, Json{{"channel", "sms"}},
       business.copyWith({.channel = ConnectionChannel::sms})},
      {"TypedTextWins", ConnectionDraft{.name = "Asha", .phone = "  "},
       Json{{"name", "Tavni"}, {"phone", "98765 43210"}, {"language", "Hindi"}},
       ConnectionDraft{.name = "Asha", .phone = "98765 43210", .language = "Hindi"}},
      {"NeverTouchesLocationContactQuietOrOptOut",
       ConnectionDraft{.quietStart = "22:00", .quietEnd = "07:00", .optedOut = true},
       Json{{"location", "Lake"},
            {"contactPerson", "Nina"},
            {"quietStart", "01:00"},
            {"optedOut", false}},
       ConnectionDraft{.quietStart = "22:00", .quietEnd = "07:00", .optedOut = true}},
  };
}

class ParseMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(ParseMerge, KeepsWhatTheUserChose) {
  // Whole drafts are compared, so a change to a field outside the case fails too.
  EXPECT_EQ(GetParam().current.mergedWith(GetParam().reply), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Form, ParseMerge, ::testing::ValuesIn(mergeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
