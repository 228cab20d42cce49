/*
 * Checks the functions that turn raw assistant or tool text into something readable: as plain
 * text, a title, one line, labelled rows, or Markdown. Inputs mix prose with JSON, tool names and
 * ids, and the expected strings fix what is removed, what is kept and how the gaps close up. Text
 * that needs no change must come back as the same string buffer, and dates are read in the zone of
 * the clock passed in.
 */
#include "core/text/readable_text.h"

#include <gtest/gtest.h>

#include "fake_clock.h"
#include "text_printers.h"

namespace {

struct Case {
  const char* input;
  const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Case. It names a failing parameter by its input text.
void PrintTo(const Case& c, std::ostream* os) { *os << c.input; }

class ReadableTextTable : public ::testing::TestWithParam<Case> {};

// Runs once for each Case in the suite instantiated below, so a new example needs just one more
// entry there.
TEST_P(ReadableTextTable, Reads) {
  EXPECT_EQ(readableText(QString::fromUtf8(GetParam().input)),
            QString::fromUtf8(GetParam().expected));
}

// A label goes with its id when a colon joins them: "Done, id: c_8fK2mQ9xLp3" gives "Done", but
// without the colon "id" stays. Long hexadecimal ids go too, unless the words before them name a
// reference, as in "PNR X7K2P and ref …". Whatever a removal leaves behind is tidied as well:
// empty parentheses, doubled separators, blank lines, and a colon that now ends the line.
INSTANTIATE_TEST_SUITE_P(
    Examples, ReadableTextTable,
    ::testing::Values(
        Case{R"({"error": {"message": "Something went wrong. Try again."}})",
             "Something went wrong. Try again."},
        Case{R"({"subject": "Meeting", "to": "Tavni"})", "To: Tavni · Subject: Meeting"},
        Case{R"({"error": "quota exceeded for c_8fK2mQ9xLp3"})", "quota exceeded for"},
        Case{R"({"error": {"code": "x"}})", "Code: x"},
        Case{"Sent it (using GMAIL_SEND_EMAIL)", "Sent it"},
        Case{"Created the event using GOOGLECALENDAR_CREATE_EVENT", "Created the event"},
        Case{"Ran the GOOGLECALENDAR_CREATE_EVENT action for Friday", "Ran for Friday"},
        Case{"Posted via `SLACK_SEND_MESSAGE` tool.", "Posted."},
        Case{"Called MY_OWN_CUSTOM_TOOL twice", "Called twice"},
        Case{"Done, id: c_8fK2mQ9xLp3", "Done"}, Case{"Done, id c_8fK2mQ9xLp3", "Done, id"},
        Case{"Task ID: toolu_01AbCdEfGh2 · queued", "queued"},
        Case{"Saved as 5f3a9c0d2e1b4a7c", "Saved as"},
        Case{"Saved 123e4567-e89b-12d3-a456-426614174000 for you", "Saved for you"},
        Case{"PNR X7K2P and ref 5f3a9c0d2e1b4a7c9e8d kept",
             "PNR X7K2P and ref 5f3a9c0d2e1b4a7c9e8d kept"},
        Case{"Result: {\"name\": \"Tavni\", \"note", "Result"},
        Case{"Booked it {\"time\": \"7pm\", \"seats\": 2} for you",
             "Booked it Time: 7pm · Seats: 2 for you"},
        Case{"See [the guide](docs) and {\"status\": \"ok\"}",
             "See [the guide](docs) and Status: ok"},
        Case{"Done\n},\n]", "Done"},
        Case{"Here it is:\n{\n  \"title\": \"Dinner\",\n  \"when\": \"2025-01-06\"\n}\nEnjoy",
             "Here it is:\nTitle: Dinner · When: Mon 6 Jan\nEnjoy"},
        Case{"\"subject\": \"Meeting\",\n\"to\": \"Tavni\"", "Subject: Meeting\nTo: Tavni"},
        Case{"\"Just a quoted line\",", "Just a quoted line"},
        Case{"{\"title\": \"Dinner\",\n\"note\": \"Bring the", "Title: Dinner · Note: Bring the…"},
        Case{"{\"a\": 1]", ""}, Case{"One\n\n\n\n{\"x\": null}\n\n\nTwo", "One\nTwo"},
        Case{"Call ( c_8fK2mQ9xLp3 ) now", "Call now"},
        Case{"Note ·  · c_8fK2mQ9xLp3 · end", "Note · end"}));

TEST(ReadableText, NullEmptyAndCleanTextsComeBackUnchanged) {
  // Qt compares a null and an empty string as equal, so these checks accept either as the result.
  EXPECT_EQ(readableText(QString()), QString());
  EXPECT_EQ(readableText(QString("")), QString());
  EXPECT_EQ(readableTitle(QString()), QString());
  // Each entry looks close to something that would be removed: an id behind a reference label, a
  // quoted key in the middle of a sentence, brackets that do not open JSON, tool-like names within
  // a URL or path, and an id that is part of a mail address. Outer spaces and runs of blank lines
  // also stay when nothing else changes.
  for (const char* clean :
       {"  Hello  ", "Line one\n\n\nLine two ", "Order ID: 5f3a9c0d2e1b4a7c confirmed",
        "He typed \"name\": twice", "{x} and [1, 2, 3]",
        "https://example.com/GMAIL_SEND_EMAIL/x and /tmp/GOOGLE_DRIVE_UPLOAD",
        "mail c_8fK2mQ9xLp3@example.com"}) {
    const QString input = QString::fromUtf8(clean);
    const QString out = readableText(input);
    EXPECT_EQ(out, input);
    // The very same string, not an equal copy.
    EXPECT_EQ(out.constData(), input.constData()) << clean;
  }
  const QString hello("  Hello  ");
  EXPECT_EQ(readableTitle(hello).constData(), hello.constData());
}

// Lines are trimmed and joined with " · ", and empty ones are skipped. A closing "(via …)" or
// "(using …)" becomes a " · " part just when another parenthesis comes before it: "(for 2) (via
// the booking site)" changes, a lone "(via the booking site)" does not. A tool name in that place
// is removed altogether. Input with nothing to show gives an empty title.
TEST(ReadableTitle, FoldsLinesAndTrailingVia) {
  const Case cases[] = {
      {"Line one\n\nLine two", "Line one · Line two"},
      {"  Line one  \n  Line two", "Line one · Line two"},
      {"Booked a table (for 2) (via the booking site)",
       "Booked a table (for 2) · the booking site"},
      {"Booked a table (for 2)  ( using  Resy )  ", "Booked a table (for 2) · Resy"},
      {"Booked a table (via the booking site)", "Booked a table (via the booking site)"},
      {"Sent (draft) (using GMAIL_SEND_EMAIL)", "Sent (draft)"},
      {"{\"error\": {\"message\": \"  \"}}", ""},
      {"}", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(readableTitle(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

// Outer spaces stay if nothing is removed. A line that is just a quoted key and value is also left
// as it is, where readableText would turn it into "Subject: x". Dashes around a removed id go with
// it.
TEST(ReadableLine, CleansOneLine) {
  const Case cases[] = {
      {"Sent it (using GMAIL_SEND_EMAIL)", "Sent it"},
      {"  keep my spaces  ", "  keep my spaces  "},
      {"Found {\"name\": \"Tavni\"} in contacts", "Found Name: Tavni in contacts"},
      {"\"subject\": \"x\"", "\"subject\": \"x\""},
      {"Oops {\"a\": [1, 2", "Oops"},
      {"Status — c_8fK2mQ9xLp3 —", "Status"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(readableLine(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(ReadableDetail, SplitsRowsAndLines) {
  // The first member holds plain lines and the second holds label and value rows, so "notes" lands
  // in the first even though it comes last in the text.
  EXPECT_EQ(readableDetail("Status: done\nnotes"),
            (ReadableDetail{{"notes"}, {{"Status", "done"}}}));
  // The label is plumbing, so the line disappears completely and is not kept as a plain line.
  EXPECT_EQ(readableDetail("id: 42"), ReadableDetail{});
  EXPECT_EQ(readableDetail(QString()), ReadableDetail{});

  struct RowCase {
    const char* line;
    ReadableDetail expected;
  };
  // Labels are normalised, so "order_id" and "Order ID" give the same row, and curly quotes count
  // as quotes. A row whose value is empty once its id is removed is dropped, as with "Note:
  // c_8fK2mQ9xLp3". A list made up of objects gives rows for each object, while a list with
  // anything else in it, such as the 3, becomes one plain line.
  const RowCase cases[] = {
      {"Order ID: 4411", {{}, {{"Order ID", "4411"}}}},
      {"order_id: 4411", {{}, {{"Order ID", "4411"}}}},
      {"status: done", {{}, {{"Status", "done"}}}},
      {"startTime: 9am", {{}, {{"When", "9am"}}}},
      {"Due Date: Friday", {{}, {{"Due Date", "Friday"}}}},
      // A quoted label is JSON: its value is decoded.
      {"“body”: \"Hi\\nthere\",", {{}, {{"Message", "Hi\nthere"}}}},
      {"\"subject\": \"Hello\",", {{}, {{"Subject", "Hello"}}}},
      {"\"done\": true", {{}, {{"Done", "Yes"}}}},
      // Ids go unless the label names a reference.
      {"Note: saved 5f3a9c0d2e1b4a7c", {{}, {{"Note", "saved"}}}},
      {"Reference: 5f3a9c0d2e1b4a7c", {{}, {{"Reference", "5f3a9c0d2e1b4a7c"}}}},
      {"Thread id: c_8fK2mQ9xLp3", {}},
      {"Note: c_8fK2mQ9xLp3", {}},
      {"A label that is far too long to be a label: x",
       {{"A label that is far too long to be a label: x"}, {}}},
      {"{\"to\": \"Tavni\", \"thread_id\": \"t1\"}", {{}, {{"To", "Tavni"}}}},
      {"[{\"name\": \"A\"}, {\"name\": \"B\"}, 3]", {{"A, B, 3"}, {}}},
      {"[{\"title\": \"A\"}, {\"id\": 1}, {\"title\": \"B\"}]",
       {{}, {{"Title", "A"}, {"Title", "B"}}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(readableDetail(QString::fromUtf8(c.line)), c.expected) << c.line;
}

TEST(ReadableDetail, BrokenBlocksReadLineByLine) {
  // The "}" that closes the list does not fit, so the block cannot be mended.
  const QString broken =
      "{\n"
      "  \"subject\": \"Lunch\",\n"
      "  \"attendees\": [\n"
      "    \"Tavni\",\n"
      "    \"Sulen\"\n"
      "  },\n"
      "  \"thread_id\": \"abc\",\n"
      "  \"note\": \"ok\"\n"
      "}\n"
      "Thanks";
  // The line that opens "attendees" has no value of its own. The bare strings below it are
  // collected into one Guests row, which comes after the keyed rows, and "thread_id" is left out
  // as plumbing.
  EXPECT_EQ(readableDetail(broken),
            (ReadableDetail{{"Thanks"},
                            {{"Subject", "Lunch"}, {"Note", "ok"}, {"Guests", "Tavni, Sulen"}}}));
  // The same rows are joined on one line here, and the text after the block keeps its own line.
  EXPECT_EQ(readableText(broken), "Subject: Lunch · Note: ok · Guests: Tavni, Sulen\nThanks");
}

// A fence tagged json, in either case, is always removed, even around plain words. An untagged
// fence goes just when its content is JSON, and other fences are copied unchanged. Values are
// escaped, so "a*b_c" becomes "a\*b\_c" and cannot turn into formatting. Bullets are set off from
// the surrounding text by blank lines, and a block with nothing to show leaves no gap.
TEST(ReadableMarkdown, TurnsJsonIntoBulletsAndKeepsOtherFences) {
  const Case cases[] = {
      {"Run this:\n```sh\nls *_x [a] <b>\n```\nDone",
       "Run this:\n```sh\nls *_x [a] <b>\n```\nDone"},
      {"Here:\n```json\n{\"subject\": \"a*b_c\", \"to\": \"[x] <y> `z` \\\\\"}\n```\nBye",
       "Here:\n\n- **To:** \\[x\\] \\<y\\> \\`z\\` \\\\\n- **Subject:** a\\*b\\_c\n\nBye"},
      {"```\n{\"title\": \"Dinner\"}\n```", "- **Title:** Dinner"},
      {"```\nplain words\n```", "```\nplain words\n```"},
      {"```json\nnot json at all\n```", "not json at all"},
      {"```JSON\n{\"id\": 1}\n```\nAfter", "After"},
      {"Unclosed:\n~~~json\n{\"title\": \"Dinner\",\n\"note\": \"Bring",
       "Unclosed:\n\n- **Title:** Dinner\n- **Note:** Bring…"},
      {"Before\n{\n  \"title\": \"T\"\n}\nAfter", "Before\n\n- **Title:** T\n\nAfter"},
      {"[{\"name\": \"A\"}, {\"name\": \"B\"}]", "- **Name:** A\n\n- **Name:** B"},
      {"\"my_key\": \"value  with\tspace\",", "- **My key:** value with space"},
      {"\"thread_id\": \"t\",\nKeep", "Keep"},
      {"Text\n},\n  ]", "Text"},
      {"Sent (using GMAIL_SEND_EMAIL)\n\n**Bold** stays", "Sent\n\n**Bold** stays"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(readableMarkdown(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
        << c.input;
  // The JSON sits in an sh fence, so nothing changes and the original buffer comes back, final
  // line break included.
  const QString clean("# Title\n\n- item *one*\n```sh\necho {\"a\": 1}\n```\n");
  EXPECT_EQ(readableMarkdown(clean).constData(), clean.constData());
  EXPECT_EQ(readableMarkdown(QString()), QString());
}

TEST(ReadableText, DatesInValuesUseTheClocksZone) {
  FakeClock berlin(QDateTime(QDate(2025, 1, 1), QTime(12, 0), QTimeZone::utc()),
                   QTimeZone("Europe/Berlin"));
  // Both clocks show the same instant, so the zone is the one thing that can change the output.
  FakeClock losAngeles(berlin.now(), QTimeZone("America/Los_Angeles"));
  const QString text = R"({"start": "2025-01-06T09:05:00Z", "end": "2025-01-06"})";
  // 09:05 UTC is 10:05 in Berlin and 01:05 in Los Angeles in January. The date without a time must
  // stay Mon 6 Jan in both; taken as midnight UTC, it would fall on Sunday in Los Angeles.
  EXPECT_EQ(readableText(text, &berlin), "When: Mon 6 Jan, 10:05 · Until: Mon 6 Jan");
  EXPECT_EQ(readableText(text, &losAngeles), "When: Mon 6 Jan, 01:05 · Until: Mon 6 Jan");
  EXPECT_EQ(readableMarkdown(text, &losAngeles),
            "- **When:** Mon 6 Jan, 01:05\n- **Until:** Mon 6 Jan");
}

}  // namespace
