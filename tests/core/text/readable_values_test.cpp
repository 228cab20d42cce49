/*
 * Checks the pieces that readable output is built from: labels made from keys, text made from JSON
 * values, rows made from objects, error messages, single lines of broken JSON, and Markdown in
 * both directions. Values go through valueOf and objects through detailOf, two helpers that build
 * a fresh Context around an optional clock. The key passed with a value matters, because it
 * decides whether paragraphs and long ids survive.
 */
#include <gtest/gtest.h>

#include "core/text/humanizer_internal.h"
#include "core/text/markdown_links.h"
#include "fake_clock.h"
#include "text_printers.h"

namespace {

struct TextCase {
  const char* input;
  const char* expected;
};

// Keys are split at underscores, hyphens and capitals, so "startDateTime" and "start_date_time"
// meet at the same fixed label. Keys without a fixed label get a capital on the first word, and
// short forms such as ID, UPI and PNR are written in capitals wherever they stand. A key with no
// words in it gives an empty label.
TEST(KeyLabels, HumanizeKey) {
  const TextCase cases[] = {
      {"startDateTime", "When"},
      {"start_date_time", "When"},
      {"payment_id", "Payment ID"},
      {"upi_handle", "UPI handle"},
      {"upi_id", "UPI ID"},
      {"first_name", "First name"},
      {"Order ID", "Order ID"},
      {"recipientEmails", "To"},
      {"extra-recipients", "Cc"},
      {"html_body", "Message"},
      {"q", "Search"},
      {"timeZone", "Time zone"},
      {"pnr_no", "PNR"},
      {"utr", "UTR"},
      {"reference_no", "Ref"},
      {"confirmationCode", "Confirmation"},
      {"seat_pnr_utr", "Seat PNR UTR"},
      {"  spaced key  ", "Spaced key"},
      {"__", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(humanizeKey(c.input), QString::fromUtf8(c.expected)) << c.input;
}

// Matching goes by whole words. "order_id" is a reference, but "preorder_id" is not and counts as
// plumbing for its "id", while "order_idx" is neither because "idx" is another word. No key in the
// table is both.
TEST(KeyLabels, PlumbingAndReferenceKeys) {
  struct Case {
    const char* key;
    bool plumbing;
    bool reference;
  };
  const Case cases[] = {
      {"order_id", false, true},    {"orderId", false, true},       {"payment_ids", false, true},
      {"booking_ref", false, true}, {"awb", false, true},           {"ticket_code", false, true},
      {"thread_id", true, false},   {"nextPageToken", true, false}, {"id", true, false},
      {"IDs", true, false},         {"userId", true, false},        {"include_spam", true, false},
      {"next_cursor", true, false}, {"mimeType", true, false},      {"toolkit_slug", true, false},
      {"max_results", true, false}, {"verbose", true, false},       {"subject", false, false},
      {"reorder", false, false},    {"preorder_id", true, false},   {"order_idx", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isPlumbingKey(c.key), c.plumbing) << c.key;
    EXPECT_EQ(isReferenceKey(c.key), c.reference) << c.key;
  }
}

// Known names have a fixed spelling that is found whatever the case or padding, as with " GITHUB
// ". Others follow a general rule where just the first word gets a capital, hence "Google docs"
// beside "Google Calendar". A run of separators counts as one.
TEST(KeyLabels, ToolkitName) {
  const TextCase cases[] = {
      {"GoogleCalendar", "Google Calendar"},
      {"google_calendar", "Google Calendar"},
      {"google-docs", "Google docs"},
      {"twitter", "X"},
      {" GITHUB ", "GitHub"},
      {"my__custom--kit", "My custom kit"},
      {"   ", ""},
      {"_-_", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(toolkitName(c.input), c.expected) << c.input;
}

// Reads `json` as the value of `key` (empty: no key) through the readable form of an object.
QString valueOf(const Json& value, const char* key = nullptr, const Clock* clock = nullptr) {
  humanizer::Context ctx(clock, 0);
  // valueText takes the key by pointer, so the string needs a name and must live through the call.
  // Without a key a null pointer is passed, not the address of an empty string.
  const QString k = key ? QString(key) : QString();
  return humanizer::valueText(value, key ? &k : nullptr, ctx);
}

TEST(ValueText, ScalarsListsAndObjects) {
  struct Case {
    const char* json;
    const char* expected;
  };
  // Whole floating-point numbers lose their ".0" below 1e15 and keep it from there on. The largest
  // unsigned 64-bit number has to print exactly, which a detour through a double would spoil.
  // Lists skip null and empty items. An object is shown by its name, or by a title if the name is
  // empty, or by first and last name joined. A string that itself holds JSON is decoded and read,
  // but "[not json" stays as text.
  const Case cases[] = {
      {"true", "Yes"},
      {"false", "No"},
      {"null", ""},
      {"12", "12"},
      {"-3", "-3"},
      {"2.0", "2"},
      {"2.5", "2.5"},
      {"-7.0", "-7"},
      {"999999999999999.0", "999999999999999"},
      {"1e15", "1000000000000000.0"},
      {"1.5e300", "1.5e+300"},
      {"18446744073709551615", "18446744073709551615"},
      {R"("  spaced   out\n text ")", "spaced out text"},
      {R"(["Tavni", "Sulen"])", "Tavni, Sulen"},
      {R"([{"name": "Tavni", "id": 7}])", "Tavni"},
      {R"(["a", null, "", 1, [true]])", "a, 1, Yes"},
      {R"({"email": "t@example.com", "display_name": "Tavni"})", "Tavni"},
      {R"({"name": "", "title": "Lead"})", "Lead"},
      {R"({"first": "Tavni", "last": "Rao", "id": 3, "tags": ["x"]})", "Tavni Rao"},
      {R"("{\"a\": 1, \"b\": \"two\"}")", "A: 1 · B: two"},
      {R"("{\"error\": \"Nope\"}")", "Nope"},
      {R"("[not json")", "[not json"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(valueOf(Json::parse(c.json)), QString::fromUtf8(c.expected)) << c.json;
}

TEST(ValueText, DatesReadInTheClocksZoneAndDateOnlyNeverShifts) {
  const QDateTime now(QDate(2025, 1, 1), QTime(12, 0), QTimeZone::utc());
  FakeClock berlin(now, QTimeZone("Europe/Berlin"));
  FakeClock kiritimati(now, QTimeZone("Pacific/Kiritimati"));  // UTC+14
  FakeClock honolulu(now, QTimeZone("Pacific/Honolulu"));      // UTC-10
  // The two outer zones lie on either side of UTC, so a date wrongly treated as an instant would
  // land on another day in one of them.
  for (const Clock* clock :
       {static_cast<const Clock*>(&berlin), static_cast<const Clock*>(&kiritimati),
        static_cast<const Clock*>(&honolulu)}) {
    EXPECT_EQ(valueOf("2025-01-06", nullptr, clock), "Mon 6 Jan");
    // No designator: already local wall-clock time.
    EXPECT_EQ(valueOf("2025-01-06T09:05", nullptr, clock), "Mon 6 Jan, 09:05");
  }
  EXPECT_EQ(valueOf("2025-01-06T09:05:00Z", nullptr, &berlin), "Mon 6 Jan, 10:05");
  // 09:05 at +05:30 is 03:35 UTC, which is 04:35 in Berlin. Seconds and fractions are not shown.
  EXPECT_EQ(valueOf("2025-01-06T09:05:00.123+05:30", nullptr, &berlin), "Mon 6 Jan, 04:35");
  // Here the day has to move as well: 23:30 plus 14 hours is 13:30 on Tuesday.
  EXPECT_EQ(valueOf("2025-01-06T23:30:00Z", nullptr, &kiritimati), "Tue 7 Jan, 13:30");
  // The offset follows the date in the value, not the clock's own date. The clock stands in
  // January, yet a July time gets the summer offset of two hours.
  EXPECT_EQ(valueOf("2025-07-06T09:05:00Z", nullptr, &berlin), "Sun 6 Jul, 11:05");
  // Looks like a date but is not one: read as text.
  EXPECT_EQ(valueOf("2025-02-30", nullptr, &berlin), "2025-02-30");
}

TEST(ValueText, StringsKeepParagraphsOnlyInMessages) {
  // In a message, any run of blank lines shrinks to one, while tabs and double spaces become
  // single spaces.
  EXPECT_EQ(valueOf("Hi  Tavni,\n\n\n\nSee\tyou\n\nsoon", "body"), "Hi Tavni,\n\nSee you\n\nsoon");
  // Under any key that is not a message, paragraph breaks fold into a space too.
  EXPECT_EQ(valueOf("Hi  Tavni,\n\n\n\nSee you", "subject"), "Hi Tavni, See you");
  // Reference keys keep long hexadecimal values that read as ids elsewhere.
  EXPECT_EQ(valueOf("5f3a9c0d2e1b4a7c", "booking_id"), "5f3a9c0d2e1b4a7c");
  // The whole value is taken for an id here, so nothing is left of it.
  EXPECT_EQ(valueOf("5f3a9c0d2e1b4a7c", "note"), "");
}

TEST(ValueText, LongValuesAreCutNearSixHundredCharacters) {
  QString words;
  while (words.size() < 2000) words += "lorem ipsum ";
  const QString cut = valueOf(toStd(words), "body");
  EXPECT_TRUE(cut.endsWith(u"…"));
  // At most 600 characters are kept, and the "…" makes 601. The words have five letters, so
  // stepping back to a space costs just a few characters, which is why the result stays above 590.
  EXPECT_LE(cut.size(), 601);
  EXPECT_GT(cut.size(), 590);
  EXPECT_FALSE(cut.chopped(1).endsWith(u' '));
  // Taking off the "…" and adding a space must give a prefix of the input, which proves that the
  // cut fell at the end of a word.
  EXPECT_TRUE(words.startsWith(cut.chopped(1) + ' '));

  // The one space is at index 299, too far back to be used, so the text is cut in the middle of
  // the b's at 600.
  const QString noSpaceLate = QString(299, 'a') + ' ' + QString(301, 'b');  // 601 characters
  EXPECT_EQ(valueOf(toStd(noSpaceLate), "body"), noSpaceLate.left(600) + QChar(0x2026));
  // Exactly 600 characters is still within the limit and gets no "…".
  const QString exact = QString(600, 'c');
  EXPECT_EQ(valueOf(toStd(exact), "body"), exact);
  // A character outside the BMP is not split at the cut.
  const QString emoji = QString(599, 'd') + QString::fromUtf8("😀") + "e";
  EXPECT_EQ(valueOf(toStd(emoji), "body"), QString(599, 'd') + QChar(0x2026));
}

ReadableDetail detailOf(const char* json, const Clock* clock = nullptr) {
  humanizer::Context ctx(clock, 0);
  return humanizer::jsonDetail(Json::parse(json), ctx);
}

TEST(JsonDetail, RowsFollowLabelRankAndFlattenObjectsOneLevel) {
  FakeClock berlin(QDateTime(QDate(2025, 1, 1), QTime(12, 0), QTimeZone::utc()),
                   QTimeZone("Europe/Berlin"));
  struct Case {
    const char* json;
    ReadableDetail expected;
  };
  // Rows are ordered by label, not by place in the object: "body" comes first in the long case and
  // ends up last. Rows sharing a label, such as the two Where rows, follow the order of their
  // keys. Labels without a rank come before Message. The fields of a nested object become rows of
  // their own, with the main one under the outer key, so "start" gives When plus Time zone. One
  // level further down, an object is read as a single value.
  const Case cases[] = {
      {R"({"guests": [{"name": "Tavni", "id": 7}]})", {{}, {{"Guests", "Tavni"}}}},
      {R"({"message": "Saved", "a": 1, "b": 2, "c": 3})",
       {{}, {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"Message", "Saved"}}}},
      {R"({"body": "Hi", "notes": "n", "where": "x", "location": "Cafe", "summary": "Lunch",
           "cc": "c", "to": "t", "bcc": "b", "from": "f", "subject": "s", "end": "e", "start": "w",
           "attendees": "g"})",
       {{},
        {{"To", "t"},
         {"Cc", "c"},
         {"Bcc", "b"},
         {"From", "f"},
         {"Subject", "s"},
         {"Title", "Lunch"},
         {"When", "w"},
         {"Until", "e"},
         {"Where", "x"},
         {"Where", "Cafe"},
         {"Guests", "g"},
         {"Notes", "n"},
         {"Message", "Hi"}}}},
      {R"({"start": {"dateTime": "2025-01-06T09:05:00", "timeZone": "Europe/Berlin"},
           "organizer": {"email": "o@example.com", "self": true, "id": "x"},
           "deep": {"inner": {"name": "N"}}})",
       {{},
        {{"When", "Mon 6 Jan, 09:05"},
         {"Time zone", "Europe/Berlin"},
         {"Organizer", "o@example.com"},
         {"Self", "Yes"},
         {"Inner", "N"}}}},
      {R"({"thread_id": "t", "user_id": "u", "tool_slug": "GMAIL_SEND"})", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(detailOf(c.json, &berlin), c.expected) << c.json;
  // A list that holds anything but objects reads as one line.
  EXPECT_EQ(detailOf(R"([{"name": "a"}, 5])"), (ReadableDetail{{"a, 5"}, {}}));
  // The middle object holds just an id, so it adds no row and the others follow each other
  // directly.
  EXPECT_EQ(detailOf(R"([{"to": "a"}, {"id": 2}, {"to": "b"}])"),
            (ReadableDetail{{}, {{"To", "a"}, {"To", "b"}}}));
  EXPECT_EQ(detailOf("[]"), ReadableDetail{});
}

TEST(ErrorMessage, FindsTheErrorTextOfAnObject) {
  struct Case {
    const char* json;
    std::optional<QString> expected;
  };
  // A usable "error" wins over "message", and nested errors are followed inwards. A blank error is
  // passed over. A plain "message" counts as an error just in a small object: with "a" and "b"
  // beside it there are three keys and it is taken, with "c" there are four and the result is
  // nullopt. Anything but a string is ignored.
  const Case cases[] = {
      {R"({"error": "Nope"})", "Nope"},
      {R"({"error": {"message": "Inner"}})", "Inner"},
      {R"({"error": {"error": {"error": "Deep"}}})", "Deep"},
      {R"({"error": {"code": "x"}})", std::nullopt},
      {R"({"error": "  ", "message": "Used"})", "Used"},
      {R"({"message": "Saved", "a": 1, "b": 2})", "Saved"},
      {R"({"message": "Saved", "a": 1, "b": 2, "c": 3})", std::nullopt},
      {R"({"message": 5})", std::nullopt},
      {R"({"error": {"message": "x"}, "message": "outer"})", "x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(humanizer::errorMessage(Json::parse(c.json)), c.expected) << c.json;

  // Nested far beyond any stack: still answered.
  Json deep = "bottom";
  // Moving hands the chain built so far to the new outer object. Copying it in every round would
  // make the setup cost grow with the square of the depth.
  for (int i = 0; i < 100000; ++i) deep = Json{{"error", std::move(deep)}};
  EXPECT_EQ(humanizer::errorMessage(deep), "bottom");
}

// An empty Fragment and nullopt mean different things. The first says the line is JSON with
// nothing to show, such as a lone bracket, a plumbing key or an empty value. The second says it is
// not JSON at all and must be treated as prose. A missing colon is tolerated before a number, but
// "quoted" followed by words is prose.
TEST(Fragment, ReadsKeyedAndBareValueLines) {
  struct Case {
    const char* line;
    std::optional<humanizer::Fragment> expected;
  };
  using humanizer::Fragment;
  const Case cases[] = {
      {R"("subject": "Meeting",)", Fragment{ReadableRow{"Subject", "Meeting"}, {}}},
      {R"("count" : 3)", Fragment{ReadableRow{"Count", "3"}, {}}},
      {R"("count" 3,)", Fragment{ReadableRow{"Count", "3"}, {}}},
      {R"("ok": true)", Fragment{ReadableRow{"Ok", "Yes"}, {}}},
      {R"("thread_id": "t1",)", Fragment{}},
      {R"("items": [)", Fragment{}},
      {R"("items": {)", Fragment{}},
      {R"("empty": "",)", Fragment{}},
      {R"("note": "cut off)", Fragment{ReadableRow{"Note", "cut off"}, {}}},
      {R"("Tavni",)", Fragment{{}, "Tavni"}},
      {R"("",)", Fragment{}},
      {"},", Fragment{}},
      {"]", Fragment{}},
      {"plain text", std::nullopt},
      {R"("quoted" words)", std::nullopt},
  };
  for (const auto& c : cases) {
    humanizer::Context ctx(nullptr, 0);
    const auto got = humanizer::fragment(QString::fromUtf8(c.line), ctx);
    // After this check both sides hold a value or neither does, so testing got alone also covers
    // reading c.expected below.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.line;
    if (!got) continue;
    EXPECT_EQ(got->row, c.expected->row) << c.line;
    EXPECT_EQ(got->text, c.expected->text) << c.line;
  }
}

TEST(MarkdownLinks, PlainLinksAndPlainMarkdown) {
  // Headings, list markers, bold and code marks go, but single asterisks and double underscores
  // stay. A backslash is removed just before a Markdown character, so "\n" survives. A link needs
  // a label without brackets inside and a target without spaces, and the target ends at the first
  // closing parenthesis.
  const TextCase cases[] = {
      {"## **Plan**\n- [Docs](x) and `code`", "Plan\nDocs and code"},
      {"1. First\n2) Second\n   * nested", "First\nSecond\nnested"},
      {"__under__ and **bold** and *single*", "under and bold and *single*"},
      {"Escaped \\* \\_ \\[ \\] \\\\ \\` and \\n kept", "Escaped * _ [ ] \\ ` and \\n kept"},
      {"[a](b c) [text](https://x.y/(z)) [](e)", "[a](b c) text) [](e)"},
      {"[[nested] link](t)", "[[nested] link](t)"},
      {"[a [b](c) d", "a [b d"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plainMarkdown(c.input), QString::fromUtf8(c.expected)) << c.input;
  EXPECT_EQ(withPlainLinks("See [the guide](https://x.y) and [Docs](d)."),
            "See the guide and Docs.");
  // The space between "]" and "(" means this is no link, so the same buffer is returned.
  const QString none("No links [here] (or) there");
  EXPECT_EQ(withPlainLinks(none).constData(), none.constData());
}

TEST(MarkdownGroups, EscapesAndJoinsGroups) {
  using humanizer::markdownGroups;
  // A detail with neither lines nor rows adds no group and no extra blank line. Labels are escaped
  // like values, and a line break within a value becomes a space so that the bullet stays on one
  // line.
  EXPECT_EQ(markdownGroups({ReadableDetail{{"a  b*"}, {{"L_1", "v\n<x>"}}}, ReadableDetail{},
                            ReadableDetail{{}, {{"K", "[y]"}}}}),
            "a b\\*\n- **L\\_1:** v \\<x\\>\n\n- **K:** \\[y\\]");
}

}  // namespace
