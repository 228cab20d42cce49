// The rules of trusted people and places: numbers, the save check, quiet hours, what blocks a
// contact, the hand-off links, the search, the orders and the routine suggestions.
#include "features/connections/domain/connection_rules.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

// Pins down the rules that decide on connections without a service or a screen: each takes its
// values as arguments and returns an answer. The time is passed in as well, so quiet hours and
// blocks can be tested at a fixed moment. Tables feed the rules with many edge values, and single
// tests cover those that work on whole lists or on reasons in turn. The helper here wraps a draft
// in a connection; its id matters where duplicates and sort orders are checked.
Connection connection(ConnectionDraft draft, QString id = QStringLiteral("p1")) {
  return Connection{.id = std::move(id), .draft = std::move(draft)};
}

// ---- numbers ----

struct ReachableCase {
  const char* number;
  bool reachable;
};

class Reachable : public ::testing::TestWithParam<ReachableCase> {};

TEST_P(Reachable, TakesSevenToFifteenDigitsInAPhoneShape) {
  // These cases are named by index, so the number is printed to show which one failed.
  EXPECT_EQ(reachable(QString::fromUtf8(GetParam().number)), GetParam().reachable)
      << GetParam().number;
}

INSTANTIATE_TEST_SUITE_P(Rules, Reachable,
                         ::testing::Values(ReachableCase{"123456", false},
                                           ReachableCase{"1234567", true},
                                           ReachableCase{"123456789012345", true},
                                           ReachableCase{"1234567890123456", false},
                                           ReachableCase{" +91 (98765) 43.210-1 ", true},
                                           ReachableCase{"98765 4321O", false},  // a letter O
                                           ReachableCase{"98765+43210", false},
                                           ReachableCase{"", false},
                                           ReachableCase{"\u00a0+91\u00a098765\u00a043210", true}),
                         [](const auto& info) { return std::to_string(info.index); });

struct SameCase {
  const char* a;
  const char* b;
  bool same;
};

class SameNumber : public ::testing::TestWithParam<SameCase> {};

TEST_P(SameNumber, MatchesWithAndWithoutTheCountryCode) {
  EXPECT_EQ(sameNumber(QString::fromUtf8(GetParam().a), QString::fromUtf8(GetParam().b)),
            GetParam().same);
  // The same pair is tried the other way round, since the answer must not depend on which number
  // carries the country code.
  EXPECT_EQ(sameNumber(QString::fromUtf8(GetParam().b), QString::fromUtf8(GetParam().a)),
            GetParam().same);
}

// A leading zero does not count, so 098765 43210 equals 98765-43210. With +91 on one side, the
// shorter number needs at least 8 digits: 4123 4567 matches and 412 3456 does not, which keeps
// short numbers from matching by chance. Empty numbers and numbers of zeros match nothing, not
// even each other.
INSTANTIATE_TEST_SUITE_P(Rules, SameNumber,
                         ::testing::Values(SameCase{"098765 43210", "98765-43210", true},
                                           SameCase{"+91 98765 43210", "98765 43210", true},
                                           SameCase{"+91 4123 4567", "4123 4567",
                                                    true},                               // 8 digits
                                           SameCase{"+91 412 3456", "412 3456", false},  // 7 digits
                                           SameCase{"98765 43210", "98765 43211", false},
                                           SameCase{"", "", false}, SameCase{"000", "0", false}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(Duplicates, AreTheOthersSharingANumberEachOnceInOrder) {
  // The draft is p1 being edited, so p1 is left out by its id although the number is its own. p2
  // matches through its WhatsApp number and p3 not at all. p4 matches with both of its numbers and
  // is still listed once.
  const QList<Connection> saved{
      connection({.name = "Asha", .phone = "+91 98765 43210"}, "p1"),
      connection({.name = "Ravi", .phone = "98450 12345", .whatsapp = "98765 43210"}, "p2"),
      connection({.name = "Meera", .phone = "99001 22334"}, "p3"),
      connection({.name = "Asha again", .phone = "9876543210", .whatsapp = "098765 43210"}, "p4"),
  };
  const ConnectionDraft draft{.name = "Asha", .phone = "98765 43210", .whatsapp = "   "};
  QStringList ids;
  for (const Connection& c : duplicatesOf(draft, saved, QStringLiteral("p1"))) ids << c.id;
  EXPECT_EQ(ids, (QStringList{"p2", "p4"}));
  // Neither draft nor saved entries need a WhatsApp number, and two blanks must not count as a
  // shared one. A new entry has no id to leave out, hence nullopt.
  EXPECT_TRUE(duplicatesOf(ConnectionDraft{.name = "Nobody"}, saved, std::nullopt).isEmpty());
}

// ---- the save check ----

struct ProblemCase {
  const char* name;
  ConnectionDraft draft;
  // Empty when the draft can be saved.
  std::optional<const char*> problem;
};

std::vector<ProblemCase> problemCases() {
  // The first case has a bad number as well as a blank name, and the name is reported. A good
  // phone does not make up for a malformed WhatsApp number, but a field with only spaces is
  // skipped, not called malformed. Quiet hours need both ends or neither.
  return {
      {"NameFirst", {.name = " ", .phone = "12"}, kNameMissing},
      {"AMalformedNumberEvenBesideAGoodOne",
       {.name = "Asha", .phone = "98765 43210", .whatsapp = "12345"},
       kNumberMalformed},
      {"BlankFieldsAreIgnored", {.name = "Asha", .phone = "   ", .whatsapp = "98765 43210"}, {}},
      {"NoNumber", {.name = "Asha"}, kNumberMissing},
      {"HalfSetQuietHours",
       {.name = "Asha", .phone = "98765 43210", .quietStart = "22:00"},
       kQuietHoursHalfSet},
      {"EndWithoutStart",
       {.name = "Asha", .phone = "98765 43210", .quietEnd = "07:00"},
       kQuietHoursHalfSet},
      {"Saveable",
       {.name = "Asha", .phone = "98765 43210", .quietStart = "22:00", .quietEnd = "07:00"},
       {}},
  };
}

class DraftProblem : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(DraftProblem, NamesTheFirstProblem) {
  const std::optional<QString> problem = draftProblem(GetParam().draft);
  // The text after << is evaluated only when the expectation fails, and then the problem has a
  // value, so reading it there is fine.
  if (GetParam().problem)
    EXPECT_EQ(problem, QString::fromUtf8(*GetParam().problem));
  else
    EXPECT_FALSE(problem) << problem->toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rules, DraftProblem, ::testing::ValuesIn(problemCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- quiet hours and blocks ----

struct QuietCase {
  const char* start;
  const char* end;
  int hour;
  int minute;
  bool quiet;
};

class QuietHours : public ::testing::TestWithParam<QuietCase> {};

TEST_P(QuietHours, CrossMidnightAndNeedTwoDigitTimes) {
  const ConnectionDraft draft{.quietStart = GetParam().start, .quietEnd = GetParam().end};
  const QDateTime at(QDate(2026, 3, 5), QTime(GetParam().hour, GetParam().minute));
  EXPECT_EQ(inQuietHours(draft, at), GetParam().quiet);
}

// The start is quiet and the end is not: with 13:00 to 14:00, 13:00 counts and 14:00 does not. A
// start later than the end runs over midnight, so 22:00 to 07:00 covers 23:30 and 06:59 but not
// 21:59. Equal times mean no quiet hours, not a whole day. "9:00" lacks its leading zero and
// switches the hours off, though noon lies before 23:00.
INSTANTIATE_TEST_SUITE_P(Rules, QuietHours,
                         ::testing::Values(QuietCase{"22:00", "07:00", 23, 30, true},
                                           QuietCase{"22:00", "07:00", 6, 59, true},
                                           QuietCase{"22:00", "07:00", 7, 0, false},
                                           QuietCase{"22:00", "07:00", 21, 59, false},
                                           QuietCase{"13:00", "14:00", 13, 0, true},
                                           QuietCase{"13:00", "14:00", 14, 0, false},
                                           QuietCase{"09:00", "09:00", 9, 0, false},
                                           QuietCase{"9:00", "23:00", 12, 0, false},
                                           QuietCase{"22:00", "", 23, 0, false}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(ContactBlock, DisconnectedWinsOverOptedOutWhichWinsOverQuietHours) {
  // All three reasons hold at first. Taking them away one by one brings out the next in rank, and
  // at noon none is left.
  Connection c =
      connection({.name = "Asha", .quietStart = "22:00", .quietEnd = "07:00", .optedOut = true});
  c.disconnected = true;
  const QDateTime night(QDate(2026, 3, 5), QTime(23, 0));
  EXPECT_EQ(contactBlock(c, night), "Asha is disconnected. Reconnect them first.");
  c.disconnected = false;
  EXPECT_EQ(contactBlock(c, night), "Asha has opted out. Brivo won't open a message or call.");
  c.draft.optedOut = false;
  EXPECT_EQ(contactBlock(c, night),
            QString::fromUtf8("It's Asha's quiet hours (22:00–07:00). Try again later."));
  EXPECT_FALSE(contactBlock(c, QDateTime(QDate(2026, 3, 5), QTime(12, 0))));
}

// ---- hand-off links ----

struct LinkCase {
  const char* name;
  ConnectionDraft draft;
  ConnectionChannel channel;
  const char* message;
  std::optional<const char*> link;
};

std::vector<LinkCase> linkCases() {
  // WhatsApp takes bare digits: the message is trimmed to "Hi Asha + 2", its spaces become plus
  // signs and its own plus becomes %2B so that the two stay apart. SMS keeps the plus of the
  // number and writes a space as %20. No country code is added, as 98450 12345 shows, and 12345 is
  // too short to give a link.
  const ConnectionDraft asha{.name = "Asha", .phone = "+91 (98765) 43210"};
  return {
      {"WhatsAppDigitsOnlyAndPlusForSpaces", asha, ConnectionChannel::whatsapp, " Hi Asha + 2 ",
       "https://wa.me/919876543210?text=Hi+Asha+%2B+2"},
      {"SmsKeepsThePlus", asha, ConnectionChannel::sms, "Hi Asha",
       "sms:+919876543210?body=Hi%20Asha"},
      {"ABlankMessageCarriesNoText", asha, ConnectionChannel::sms, "   ", "sms:+919876543210"},
      {"ACallIgnoresTheMessage", asha, ConnectionChannel::call, "Hi", "tel:+919876543210"},
      {"WhatsAppFallsBackToThePhone", asha.copyWith({.whatsapp = ""}), ConnectionChannel::whatsapp,
       "", "https://wa.me/919876543210"},
      {"WhatsAppPrefersItsOwnNumber", asha.copyWith({.whatsapp = "98450 12345"}),
       ConnectionChannel::whatsapp, "", "https://wa.me/9845012345"},
      {"NoUsableNumber", asha.copyWith({.phone = "12345"}), ConnectionChannel::call, "", {}},
  };
}

class HandoffLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(HandoffLink, IsBuiltFromTheNumberForTheChannel) {
  const std::optional<QUrl> link = handoffUri(connection(GetParam().draft), GetParam().channel,
                                              QString::fromUtf8(GetParam().message));
  if (!GetParam().link) {
    EXPECT_FALSE(link);
    return;
  }
  ASSERT_TRUE(link);
  // The encoded form is compared because QUrl's readable form may decode escapes such as %20, and
  // the exact escapes matter here.
  EXPECT_EQ(link->toEncoded().toStdString(), *GetParam().link);
}

INSTANTIATE_TEST_SUITE_P(Rules, HandoffLink, ::testing::ValuesIn(linkCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- search and order ----

TEST(MatchesQuery, ReadsNameRoleAndCategoryOrThreeDigitsOfANumber) {
  // The name contains 98, so that two-digit query matches through the name. "987" is long enough
  // to be looked up in the phone number.
  const Connection asha = connection({.name = "Asha 98",
                                      .phone = "+91 98765 43210",
                                      .category = "Household Staff",
                                      .role = "Cook"});
  const Connection vintra =
      connection({.name = "Vintra", .whatsapp = "080 4123 4567", .category = "Fitness & Wellness"});
  // A blank query matches, so an empty search box hides nobody.
  for (const char* query : {"", "  ", "COOK", "household", "asha 98", "98", "987", " 43210 "})
    EXPECT_TRUE(matchesQuery(asha, QString::fromUtf8(query))) << query;
  EXPECT_FALSE(matchesQuery(vintra, "98"));  // two digits never match a number
  EXPECT_TRUE(matchesQuery(vintra, "412"));
  EXPECT_FALSE(matchesQuery(vintra, "cook"));
}

TEST(SortConnections, RecentThenFrequentEachFallingBackInTurn) {
  const auto at = [](int day) {
    return QDateTime(QDate(2026, 3, day), QTime(9, 0), QTimeZone::utc());
  };
  // The small first letter is deliberate for the order: by character code "asha" would come after
  // "Dev", but names are compared without regard to case.
  Connection asha = connection({.name = "asha"}, "a");
  asha.lastContactedAt = at(2);
  asha.contactCount = 3;
  Connection bela = connection({.name = "Bela"}, "b");
  bela.lastContactedAt = at(4);
  bela.contactCount = 3;
  Connection chitra = connection({.name = "Chitra"}, "c");
  chitra.contactCount = 9;
  Connection dev = connection({.name = "Dev"}, "d");
  dev.lastContactedAt = at(2);
  Connection abe = connection({.name = "Abe"}, "e");
  // This order equals neither expected result, so a sort that did nothing would fail.
  const QList<Connection> list{dev, chitra, asha, abe, bela};
  const auto ids = [](const QList<Connection>& sorted) {
    QStringList out;
    for (const Connection& c : sorted) out << c.id;
    return out;
  };
  // Bela latest; asha and Dev at the same time by name; those never contacted last, by name.
  EXPECT_EQ(ids(sortConnections(list, ConnectionSort::recent)),
            (QStringList{"b", "a", "d", "e", "c"}));
  // Chitra leads with 9 contacts. Bela and asha both have 3, and Bela's later contact puts her
  // first. Dev and Abe have none, and Dev goes ahead because he has a contact time, though Abe
  // comes first by name.
  EXPECT_EQ(ids(sortConnections(list, ConnectionSort::frequent)),
            (QStringList{"c", "b", "a", "d", "e"}));
  EXPECT_EQ(ids(list), (QStringList{"d", "c", "a", "e", "b"}));  // the input stays as it was
}

// ---- routine suggestions ----

struct SuggestionCase {
  const char* role;
  const char* name;
  const char* routineName;
  QList<int> days;
  int hour;
  int minute;
};

class Suggestion : public ::testing::TestWithParam<SuggestionCase> {};

TEST_P(Suggestion, ComesFromTheRoleAndName) {
  const RoutineSuggestion s = suggestedRoutine(connection(
      {.name = QString::fromUtf8(GetParam().name), .role = QString::fromUtf8(GetParam().role)}));
  EXPECT_EQ(s.name, QString::fromUtf8(GetParam().routineName));
  EXPECT_EQ(s.days, GetParam().days);
  EXPECT_EQ(s.hour, GetParam().hour);
  EXPECT_EQ(s.minute, GetParam().minute);
  EXPECT_TRUE(s.instruction.contains(QString::fromUtf8(GetParam().name)));
}

// The role is matched whatever its case, as DRIVER shows. With an empty role the name decides, so
// "Yoga Studio Lotus" gets the class booking. A role that fits no kind of work, such as Sister,
// gets the weekly check-in.
INSTANTIATE_TEST_SUITE_P(
    Rules, Suggestion,
    ::testing::Values(
        SuggestionCase{"Cook", "Asha", "Meal plan with Asha", {1, 2, 3, 4, 5, 6, 7}, 8, 0},
        SuggestionCase{"DRIVER", "Ravi", "Pickups with Ravi", {1, 2, 3, 4, 5}, 7, 30},
        SuggestionCase{
            "House help", "Lata", "Household tasks with Lata", {1, 2, 3, 4, 5, 6, 7}, 9, 0},
        SuggestionCase{"", "Yoga Studio Lotus", "Book classes at Yoga Studio Lotus", {7}, 18, 0},
        SuggestionCase{"Sister", "Meera", "Check in with Meera", {1}, 10, 0}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(Suggestion, SaysWhatItDoesInFull) {
  EXPECT_EQ(suggestedRoutine(connection({.name = "Asha", .role = "cook"})).instruction,
            "Every morning, draft a message asking Asha about today's meal plan and grocery "
            "needs, for my approval.");
  // No role and a name that says nothing about work lead to the general suggestion.
  EXPECT_EQ(suggestedRoutine(connection({.name = "Meera"})).instruction,
            "Every week, remind me of anything I need to coordinate with Meera.");
}

TEST(DefaultCategories, AreTheTenInOrderEndingWithOthers) {
  const QStringList categories = defaultConnectionCategories();
  // The size is asserted first because first() and last() need a list that is not empty. "Others"
  // is also the category a record gets when the service sends none.
  ASSERT_EQ(categories.size(), 10);
  EXPECT_EQ(categories.first(), "Family & Friends");
  EXPECT_EQ(categories.last(), "Others");
}

}  // namespace
