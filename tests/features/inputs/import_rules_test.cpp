/*
 * Checks the import's rules as plain functions over values, with no window or service. The tests
 * follow the data's path: assistant ids and wire words fall back to known values, a JSON reply
 * becomes review items, pasted parts are measured and cut, and the user's choices decide which
 * items are saved. Small helpers build items that pass the saving rules once ticked, so a case can
 * break one rule at a time. The larger rule sets are tables of named cases fed to parameterised
 * tests, and the PrintTo overloads make a failure show the case's name.
 */
#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "features/inputs/domain/import_review.h"
#include "features/inputs/domain/memory_import.h"
#include "features/inputs/domain/review_choice.h"

namespace {

Json parse(const char* text) { return Json::parse(text); }

// The text differs from what item() writes for the same id, so the two sides of a conflict or
// duplicate can be told apart.
Memory memory(const QString& id) { return Memory{id, "held " + id, QDateTime()}; }

// Defaults to a confirmed, plain fact with no conflict or duplicate. With a ticked choice such an
// item is kept, so any other outcome comes from what the test changed.
ReviewItem item(const QString& id, ImportCertainty certainty = ImportCertainty::confirmed,
                bool sensitive = false) {
  ReviewItem out;
  out.id = id;
  out.text = "The fact " + id;
  out.certainty = certainty;
  out.sensitive = sensitive;
  return out;
}

TEST(ImportAssistants, TheTableInGridOrderWithOtherAIAsTheFallback) {
  QStringList ids;
  for (const ImportAssistant& a : importAssistants()) ids << a.id;
  EXPECT_EQ(ids, (QStringList{"chatgpt", "claude", "gemini", "muse", "instinct", "wajo",
                              "perplexity", "other"}));
  EXPECT_EQ(assistantFor("claude").name, "Claude");
  // The lookup is case-sensitive and total: a capitalised id, an unknown one and a null one give
  // the fallback entry rather than an error.
  for (const QString& id : {QString("Claude"), QString("copilot"), QString()})
    EXPECT_EQ(assistantFor(id).name, "Other AI") << id.toStdString();
  EXPECT_FALSE(otherAssistant().webUrl);
  // Two assistants are the same assistant when their ids are.
  ImportAssistant renamed = assistantFor("gemini");
  renamed.name = "Something else";
  EXPECT_EQ(renamed, assistantFor("gemini"));
}

TEST(ImportWireValues, UnknownValuesFallBack) {
  EXPECT_EQ(parseCategory("open_loops"), ImportCategory::openLoops);
  EXPECT_EQ(parseCategory("ai_use"), ImportCategory::aiUse);
  // Wire names use underscores. The enumerator's own spelling is not accepted, so renaming an
  // enumerator must not change what is parsed.
  EXPECT_EQ(parseCategory("openLoops"), ImportCategory::other);
  EXPECT_EQ(categoryLabel(ImportCategory::openLoops), "Pending tasks and open loops");
  EXPECT_EQ(parseCertainty("inferred"), ImportCertainty::inferred);
  // Falling back to uncertain is the cautious side: willKeep asks for a confirmation there, so a
  // misspelt certainty cannot save a fact on a tick alone.
  EXPECT_EQ(parseCertainty("Confirmed"), ImportCertainty::uncertain);
  EXPECT_EQ(parseCertainty(""), ImportCertainty::uncertain);
}

TEST(ImportReviewReading, DropsItemsWithoutAnIdOrAText) {
  // Of five entries two survive, the first and the last. Blank text, a missing id and a non-object
  // each drop just their own entry, and the rest of the reply is still read.
  const ImportReview review = ImportReview::fromJson(parse(R"({
      "items":[{"id":7,"text":"Lives in Leeds","category":"profile","certainty":"confirmed",
                "sensitive":"true","date":"2023",
                "duplicateOf":{"id":"","text":"no id"},
                "conflictsWith":{"id":"m9","text":"Lives in York"}},
               {"id":"b","text":"   "},
               {"text":"no id"},
               "not an object",
               {"id":"c","text":"Plays chess","category":"hobbies","certainty":"sure",
                "sensitive":true}],
      "excludedSecrets":"2","limitations":"  Only the last year.  "})"));
  // Fatal on purpose: the lines below index into the list.
  ASSERT_EQ(review.items.size(), 2);
  const ReviewItem& first = review.items[0];
  // A numeric id is accepted and turned into text, unlike the flag below, where the string "true"
  // does not count.
  EXPECT_EQ(first.id, "7");
  EXPECT_EQ(first.category, ImportCategory::profile);
  EXPECT_FALSE(first.sensitive);  // only the boolean true
  EXPECT_EQ(first.date, "2023");
  // A linked memory without an id counts as no link at all, even though it has a text. The item
  // itself stays.
  EXPECT_FALSE(first.duplicateOf);
  ASSERT_TRUE(first.conflictsWith);
  EXPECT_EQ(first.conflictsWith->text, "Lives in York");
  EXPECT_EQ(review.items[1].category, ImportCategory::other);
  EXPECT_EQ(review.items[1].certainty, ImportCertainty::uncertain);
  EXPECT_TRUE(review.items[1].sensitive);
  // The count is read from a string as well as from a number.
  EXPECT_EQ(review.excludedSecrets, 2);
  EXPECT_EQ(review.limitations, "Only the last year.");
  // An items value that is not an array, a missing one and a reply that is not an object all give
  // an empty review instead of throwing.
  for (const char* reply : {R"({"items":{"id":"a"}})", R"({})", R"("text")"})
    EXPECT_TRUE(ImportReview::fromJson(parse(reply)).items.isEmpty()) << reply;
}

// The parts as pasted, and whether together they may be sent for reading.
struct LengthCase {
  const char* name;
  QStringList parts;
  bool readable;
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

std::vector<LengthCase> lengthCases() {
  const QString line(29, 'a');
  const QString max(kMaxImportChars, 'b');
  // Two measures are at work. The minimum of 30 applies to the trimmed, joined text: 29 letters
  // padded to 32 still fail, while 14 + 14 pass because the blank line between them adds 2. The
  // maximum of 200,000 applies to the raw paste with one newline between parts: 199,999 + 1 + 0
  // fits, but 199,999 + 1 + 1 does not, although trimming would bring it back under.
  return {
      {"nothing", {""}, false},
      {"blank parts", {"  ", "\n\t", ""}, false},
      {"29 characters", {line}, false},
      {"30 characters", {line + "a"}, true},
      {"29 characters padded", {"  " + line + "\n"}, false},
      {"30 characters over two parts", {"aaaaaaaaaaaaaa", "aaaaaaaaaaaaaa"}, true},
      {"200,000 characters", {max}, true},
      {"200,001 characters", {max + "b"}, false},
      // The trimmed text fits, the paste as pasted does not.
      {"200,000 and a newline", {max.left(kMaxImportChars - 1) + "\n"}, true},
      {"200,000 and a newline in two parts", {max.left(kMaxImportChars - 1), ""}, true},
      {"over 200,000 untrimmed", {max + "\n"}, false},
      {"over 200,000 across parts", {max.left(kMaxImportChars - 1), " "}, false},
      // Blanks as QString::trimmed knows them, beyond the ASCII ones.
      {"wide blanks around 30", {QString::fromUtf8("\u00a0\u3000") + line + "a\u2003"}, true},
      {"only wide blanks", {QString::fromUtf8("\u2003\u00a0"), QString::fromUtf8("\u3000")}, false},
  };
}

class PasteLimits : public ::testing::TestWithParam<LengthCase> {};

TEST_P(PasteLimits, CountCharactersOfTheTrimmedTextAndOfThePasteAsPasted) {
  EXPECT_EQ(canReadParts(GetParam().parts), GetParam().readable);
  // Counted without joining, as the join would count.
  EXPECT_EQ(joinedLength(GetParam().parts), joinedParts(GetParam().parts).size());
}

INSTANTIATE_TEST_SUITE_P(Parts, PasteLimits, ::testing::ValuesIn(lengthCases()));

// An index equal to the number of parts means a new part; a lower one replaces that part's text.
// kept is the expected length in UTF-16 units, not in visible characters.
struct FitCase {
  const char* name;
  QStringList parts;
  int index;
  QString text;
  qsizetype kept;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

std::vector<FitCase> fitCases() {
  const QString full(kMaxKeptImportChars, 'a');
  const QString smile = QString::fromUtf8("\U0001F600");
  // The room for a part is the cap less the other parts and the newlines between; its own old text
  // does not count. With cap - 10 in the first part and 1 for the newline, 9 are left, whether the
  // second part exists or is new. The emoji takes two units where one is left, so it is dropped
  // whole and the result stays one under the cap.
  return {
      {"fits whole", {"abc"}, 0, "abcd", 4},
      {"a first paste of any size", {}, 0, full + full, kMaxKeptImportChars},
      {"a part takes the room the others leave",
       {full.left(kMaxKeptImportChars - 10), "x"},
       1,
       QString(20, 'b'),
       9},
      {"a new part counts its newline",
       {full.left(kMaxKeptImportChars - 10)},
       1,
       "0123456789ab",
       9},
      {"nothing fits past the cap", {full}, 1, "more", 0},
      {"an edited part may shrink the paste", {full}, 0, "short", 5},
      {"never half a surrogate pair",
       {},
       0,
       full.left(kMaxKeptImportChars - 1) + smile,
       kMaxKeptImportChars - 1},
  };
}

class PasteCap : public ::testing::TestWithParam<FitCase> {};

TEST_P(PasteCap, KeepsTheStartOfWhatFitsUnderTheCap) {
  const FitCase& c = GetParam();
  const QString kept = fittedPart(c.parts, c.index, c.text);
  EXPECT_EQ(kept.size(), c.kept);
  // The cut comes off the end, so what remains is always a prefix of the pasted text.
  EXPECT_TRUE(c.text.startsWith(kept));
  QStringList after = c.parts;
  // As the paste does: a new part of which nothing fits is not added.
  if (c.index < after.size())
    after[c.index] = kept;
  else if (!kept.isEmpty())
    after.append(kept);
  // The invariant behind the case table: whatever was pasted, the parts with their newlines stay
  // within the cap.
  EXPECT_LE(pastedLength(after), kMaxKeptImportChars);
}

INSTANTIATE_TEST_SUITE_P(Parts, PasteCap, ::testing::ValuesIn(fitCases()));

TEST(PasteCap, AStoredPasteOverTheCapIsCutFromItsEnd) {
  const QString full(kMaxKeptImportChars, 'a');
  EXPECT_EQ(keptParts({"one", "two"}), (QStringList{"one", "two"}));
  EXPECT_EQ(keptParts({full + "bc"}), QStringList{full});
  // The second part keeps what room the newline leaves (none); the third has none at all.
  const QStringList cut = keptParts({full.left(kMaxKeptImportChars - 1), "xyz", "more"});
  // The first part and its newline use the cap up exactly, so the second stays as an empty part
  // while the third, lacking room even for a newline, disappears.
  EXPECT_EQ(cut, (QStringList{full.left(kMaxKeptImportChars - 1), ""}));
  EXPECT_EQ(pastedLength(cut), kMaxKeptImportChars);
  // Kept, the paste is still over the limit: the counter says so and it cannot be read.
  EXPECT_GT(pastedLength(cut), kMaxImportChars);
  EXPECT_FALSE(canReadParts(cut));
}

TEST(PasteText, JoinsTrimmedPartsByABlankLineAndCountsThemAsPasted) {
  const QStringList parts{"  one \n", "", "   ", "two"};
  // Each part is trimmed and blank ones vanish, so they leave no extra blank lines: 3 + 2 + 3 = 8
  // characters here, against 16 for the same parts counted raw.
  EXPECT_EQ(joinedParts(parts), "one\n\ntwo");
  EXPECT_EQ(pastedLength(parts), 7 + 0 + 3 + 3 + 3);
  EXPECT_EQ(pastedLength({}), 0);
  EXPECT_EQ(groupThousands(0), "0");
  EXPECT_EQ(groupThousands(999), "999");
  EXPECT_EQ(groupThousands(12345), "12,345");
  EXPECT_EQ(groupThousands(200000), "200,000");
  EXPECT_EQ(groupThousands(1234567), "1,234,567");
}

struct KeepCase {
  const char* name;
  ReviewItem item;
  ReviewChoice choice;
  bool kept;
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

std::vector<KeepCase> keepCases() {
  ReviewItem conflicting = item("c");
  conflicting.conflictsWith = memory("m1");
  ReviewItem duplicate = item("d");
  duplicate.duplicateOf = memory("m2");
  const ReviewChoice ticked{.text = "A fact", .selected = true};
  // Changes the named fields of the ticked choice and leaves the others, so each row below shows
  // only what sets it apart.
  auto with = [&](ReviewChoice::Changes changes) { return ticked.copyWith(changes); };
  // Rows come in pairs around each rule: the same item fails without the user's answer and passes
  // with it. The text rule counts after trimming, so "  ab  " is two characters and fails where
  // "abc" passes. An unanswered conflict blocks saving, but a duplicate does not.
  return {
      {"ticked and confirmed", item("a"), ticked, true},
      {"not ticked", item("a"), with({.selected = false}), false},
      {"edited down to two characters", item("a"), with({.text = "  ab  "}), false},
      {"three characters", item("a"), with({.text = "abc"}), true},
      {"sensitive, not approved", item("s", ImportCertainty::confirmed, true), ticked, false},
      {"sensitive, approved", item("s", ImportCertainty::confirmed, true),
       with({.approvedSensitive = true}), true},
      {"inferred, not confirmed", item("i", ImportCertainty::inferred), ticked, false},
      {"inferred, confirmed", item("i", ImportCertainty::inferred), with({.confirmed = true}),
       true},
      {"uncertain, confirmed", item("u", ImportCertainty::uncertain), with({.confirmed = true}),
       true},
      {"conflict kept as it is", conflicting, ticked, false},
      {"conflict, imported used", conflicting, with({.conflict = ConflictChoice::useImported}),
       true},
      {"conflict, both kept", conflicting, with({.conflict = ConflictChoice::keepBoth}), true},
      {"a duplicate still counts", duplicate, ticked, true},
  };
}

class WillKeep : public ::testing::TestWithParam<KeepCase> {};

TEST_P(WillKeep, EveryRuleMustPass) {
  EXPECT_EQ(willKeep(GetParam().item, GetParam().choice), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Matrix, WillKeep, ::testing::ValuesIn(keepCases()));

TEST(ApprovedFacts, InReviewOrderTrimmedWithTheMemoryTheyReplace) {
  ReviewItem replacing = item("r");
  replacing.conflictsWith = memory("m1");
  ReviewItem both = item("b");
  both.conflictsWith = memory("m2");
  // "none" has no choice at all and "off" has one that is not ticked; both are left out. "r"
  // stands before "b" so that review order differs from alphabetical order.
  const QList<ReviewItem> items{item("a"), replacing, item("none"), both, item("off")};
  const ReviewChoices choices{
      {"a", {.text = "  Likes tea ", .selected = true}},
      {"r", {.text = "Lives in Leeds", .selected = true, .conflict = ConflictChoice::useImported}},
      {"b", {.text = "Has a cat", .selected = true, .conflict = ConflictChoice::keepBoth}},
      {"off", {.text = "Not ticked"}},
  };
  // Only useImported carries the id of the memory to replace. Keeping both also passes, but with
  // no id, so the held memory is left alone.
  EXPECT_EQ(approvedFacts(items, choices), (QList<ApprovedFact>{{"Likes tea", std::nullopt},
                                                                {"Lives in Leeds", QString("m1")},
                                                                {"Has a cat", std::nullopt}}));
}

TEST(SelectNonSensitive, TicksOnlySafeConfirmedFactsAndUnticksNothing) {
  ReviewItem conflicting = item("c");
  conflicting.conflictsWith = memory("m1");
  ReviewItem duplicate = item("d");
  duplicate.duplicateOf = memory("m2");
  const QList<ReviewItem> items{item("safe"),
                                item("inferred", ImportCertainty::inferred),
                                item("uncertain", ImportCertainty::uncertain),
                                item("sensitive", ImportCertainty::confirmed, true),
                                conflicting,
                                duplicate,
                                item("ticked", ImportCertainty::inferred)};
  // An inferred fact would not be ticked by the rule, so its tick can only survive because earlier
  // choices are respected.
  const ReviewChoices before{{"ticked", {.text = "kept as edited", .selected = true}}};
  const ReviewChoices after = withNonSensitiveSelected(items, before);
  // One choice goes in and seven come out: items without an entry get one, ticked or not.
  ASSERT_EQ(after.size(), items.size());
  QStringList ticked;
  for (auto it = after.cbegin(); it != after.cend(); ++it)
    if (it->selected) ticked << it.key();
  // Stricter than willKeep: a duplicate is passed over here, although ticking it by hand would
  // save it.
  EXPECT_EQ(ticked, (QStringList{"safe", "ticked"}));
  EXPECT_EQ(after["ticked"].text, "kept as edited");
  // An item the rule skips gets its plain default, the same as if the user had not touched it.
  EXPECT_EQ(after["inferred"], ReviewChoice::defaultFor(items[1]));
}

TEST(GroupedByCategory, FollowsTheCategoryOrderAndLeavesEmptyOnesOut) {
  auto in = [](const QString& id, ImportCategory category) {
    ReviewItem out = item(id);
    out.category = category;
    return out;
  };
  // The input is out of order on purpose: other comes first and twice, yet its group ends up last.
  const auto groups =
      groupedByCategory({in("1", ImportCategory::other), in("2", ImportCategory::people),
                         in("3", ImportCategory::other), in("4", ImportCategory::profile)});
  ASSERT_EQ(groups.size(), 3);
  EXPECT_EQ(groups[0].first, ImportCategory::profile);
  EXPECT_EQ(groups[1].first, ImportCategory::people);
  EXPECT_EQ(groups[2].first, ImportCategory::other);
  EXPECT_EQ(groups[2].second.size(), 2);
  // Within a group the items keep their input order, "1" before "3".
  EXPECT_EQ(groups[2].second[1].id, "3");
}

}  // namespace
