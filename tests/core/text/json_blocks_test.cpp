/*
 * Checks how the humanizer tells JSON from prose in text, splits text into segments, mends JSON
 * that was cut off, and renders JSON found inside a line. The tests climb from small steps (does a
 * line open JSON, where does its block end, which bracket matches) to the functions that turn
 * blocks and lines into results. Most tests run a table of inputs, and calls that need a Context
 * get a new one for each case, made without a clock.
 */
#include <gtest/gtest.h>

#include "core/text/humanizer_internal.h"
#include "text_printers.h"

namespace {

humanizer::Context context() { return humanizer::Context(nullptr, 0); }

std::optional<Json> lenient(const char* text) {
  humanizer::Context ctx = context();
  return humanizer::decodeLenient(QString::fromUtf8(text), ctx);
}

// Leading blanks are skipped, and the next character after the bracket decides. A { may be
// followed by nothing, a quote or }, and a [ by nothing, a quote, { or another [. So "{ }" opens
// JSON while "[]", "[1, 2]" and "{x}" stay prose.
TEST(JsonBlocks, OpensJsonOnlyWhenTheNextCharacterLooksLikeJson) {
  struct Case {
    const char* line;
    bool opens;
  };
  const Case cases[] = {
      {"{", true},    {"  {  ", true},   {"{\"a\": 1}", true}, {"{ }", true},
      {"[", true},    {"[\"a\"]", true}, {"[{", true},         {"[ [1]]", true},
      {"{x}", false}, {"[1, 2]", false}, {"[]", false},        {"", false},
      {"   ", false}, {"a {", false},    {"{\t\"a\"", true},   {"[ ]", false},
  };
  for (const auto& c : cases) EXPECT_EQ(humanizer::opensJson(c.line), c.opens) << c.line;
}

// The end value is the index after the block's last line: for "{", "\"a\": 1", "}", "after" it is
// 3, so reading goes on at "after". When words follow the closing bracket, isBlock is false and
// end is 1, which gives up just the opening line.
TEST(JsonBlocks, BlockEndFollowsBracketsAcrossLines) {
  struct Case {
    QStringList lines;
    humanizer::BlockEnd expected;
  };
  const Case cases[] = {
      {{"{", "\"a\": 1", "}", "after"}, {3, true}},
      {{"{", "\"a\": 1", "},", "after"}, {3, true}},
      {{"{", "\"a\": 1", "} thanks"}, {1, false}},
      {{"{", "\"a\": 1", "", "more"}, {2, true}},  // a blank line ends it
      {{"{", "\"a\": 1", "Words"}, {2, true}},     // so does a line JSON cannot start with
      {{"{", "\"a\": \"cut", "}"}, {2, true}},     // a string left open ends it
      {{"{\"a\": \"}\"}", "x"}, {1, true}},        // brackets inside strings do not count
      {{"{\"a\": \"\\\"}\"}", "x"}, {1, true}},
      {{"[", "[1,", "2]"}, {3, true}},  // unclosed: runs to the end
  };
  for (const auto& c : cases) {
    humanizer::Context ctx = context();
    const humanizer::BlockEnd end = humanizer::blockEnd(c.lines, 0, ctx);
    // The lines are joined with a visible mark, so a failing case prints on one line and still
    // shows where its lines break.
    EXPECT_EQ(end.end, c.expected.end) << c.lines.join("⏎").toStdString();
    EXPECT_EQ(end.isBlock, c.expected.isBlock) << c.lines.join("⏎").toStdString();
  }
}

// The text has ten lines. Lines two to four fold into one JsonBlock, which leaves eight segments.
TEST(JsonBlocks, SegmentsSplitProseDecodedAndBrokenBlocks) {
  using humanizer::Broken;
  using humanizer::Context;
  using humanizer::JsonBlock;
  using humanizer::Prose;
  using humanizer::segments;
  Context ctx = context();
  const auto segs =
      segments("Intro\n{\n  \"a\": 1\n}\n[1, 2, 3]\n{\"a\": 1]\n{x}\n{\n\"a\": 1\n} thanks", ctx);
  // This must stop the test on a mismatch, because the lines below index up to segs[7]. Each
  // std::get also checks the kind of segment, since it throws when another kind is held.
  ASSERT_EQ(segs.size(), 8u);
  EXPECT_EQ(std::get<Prose>(segs[0]).line, "Intro");
  EXPECT_EQ(std::get<JsonBlock>(segs[1]).value, Json::parse(R"({"a": 1})"));
  EXPECT_EQ(std::get<Prose>(segs[2]).line, "[1, 2, 3]");
  // The ] does not fit the {, so the block cannot be decoded. It has a quoted key, so it is kept
  // as Broken and not turned back into prose.
  EXPECT_EQ(std::get<Broken>(segs[3]).lines, QStringList{"{\"a\": 1]"});
  EXPECT_EQ(std::get<Prose>(segs[4]).line, "{x}");
  // Text after the closing brace: the opening line is prose and the rest is looked at afresh.
  EXPECT_EQ(std::get<Prose>(segs[5]).line, "{");
  EXPECT_EQ(std::get<Prose>(segs[6]).line, "\"a\": 1");
  EXPECT_EQ(std::get<Prose>(segs[7]).line, "} thanks");
}

// The quote after [ makes the line look like JSON, but the comma between the two strings is
// missing, so decoding fails and the line comes back whole as prose.
TEST(JsonBlocks, ShortUndecodableBlockWithoutQuotedKeyIsProse) {
  humanizer::Context ctx = context();
  const auto segs = humanizer::segments("[\"a\" \"b\"]\nnext", ctx);
  ASSERT_EQ(segs.size(), 2u);
  EXPECT_EQ(std::get<humanizer::Prose>(segs[0]).line, "[\"a\" \"b\"]");
}

// An open string loses its trailing blanks or lone backslash and gains "…", and missing closing
// brackets are added. A key with a colon but no value becomes null, while a key without a colon, a
// trailing comma or a half-written literal such as "tru" is dropped. Damage other than a cut is
// refused: a wrong closer, a missing colon, or text after the end.
TEST(JsonBlocks, DecodeLenientMendsCutOffJson) {
  struct Case {
    const char* text;
    const char* expected;  // nullptr: does not decode
  };
  const Case cases[] = {
      {R"({"a": 1})", R"({"a": 1})"},
      {"{\"title\": \"Dinner\",\n\"note\": \"Bring the",
       R"({"title": "Dinner", "note": "Bring the…"})"},
      {"{\"title\": \"Dinner\", \"note\": \"Bring the   ",
       R"({"title": "Dinner", "note": "Bring the…"})"},
      {R"({"a": 1, "b":)", R"({"a": 1, "b": null})"},
      {R"({"a": 1, "b")", R"({"a": 1})"},
      {R"({"a": 1,)", R"({"a": 1})"},
      {R"({"a": [1, 2)", R"({"a": [1, 2]})"},
      {R"({"a": ["x", "y)", R"({"a": ["x", "y…"]})"},
      {R"({"a": "ends with \)", R"({"a": "ends with…"})"},
      // A line break inside a string drops the rest of the text.
      {"{\"a\": \"one\nstill\", \"b\": 2}", R"({"a": "one…"})"},
      {R"({"a": {"b": 1, "c": tru)", R"({"a": {"b": 1}})"},
      {R"({"a": 1]})", nullptr},
      {R"(]{"a": 1)", nullptr},
      {R"({"a": 1} x)", nullptr},
      {"plain words", nullptr},
      {R"({"a" 1)", nullptr},
  };
  for (const auto& c : cases) {
    const auto got = lenient(c.text);
    if (!c.expected) {
      // The streamed part runs just when the check fails, so got is not dereferenced while it is
      // empty.
      EXPECT_FALSE(got.has_value()) << c.text << " gave " << got->dump();
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.text;
    // Both sides are compared as parsed values, so spacing in the expected text does not matter.
    EXPECT_EQ(*got, Json::parse(c.expected)) << c.text << " gave " << got->dump();
  }
}

// Text that is not valid JSON loses its opening quote but still has its escapes read: \n becomes a
// line break and \t a space. Unlike decodeLenient, an unfinished string gets no "…".
TEST(JsonBlocks, DecodeScalarFallsBackToUnquotedText) {
  struct Case {
    const char* text;
    Json expected;
  };
  const Case cases[] = {
      {"12", 12},
      {"2.5", 2.5},
      {"true", true},
      {"null", nullptr},
      {R"("Hi")", "Hi"},
      {R"("Bring the\nnext)", "Bring the\nnext"},
      {R"("say \"hi\"\tnow)", "say \"hi\" now"},
      {R"("open)", "open"},
      {"done", "done"},
      {R"({"a": 1})", Json::parse(R"({"a": 1})")},
  };
  for (const auto& c : cases) {
    humanizer::Context ctx = context();
    EXPECT_EQ(humanizer::decodeScalar(QString::fromUtf8(c.text), ctx), c.expected) << c.text;
  }
}

// Depth counts both bracket kinds alike, so in "{[}]" it goes 1, 2, 1, 0 and the match is index 3.
// Brackets in strings do not count, even after an escaped quote. The result is an index into the
// whole text, not relative to start, and -1 means nothing closes.
TEST(JsonBlocks, MatchCloseSkipsStringsAndIgnoresBracketKinds) {
  struct Case {
    const char* text;
    qsizetype start;
    qsizetype expected;
  };
  const Case cases[] = {
      {R"({"a": 1})", 0, 7},     {R"(x {"a": "}"} y)", 2, 11}, {R"({[}])", 0, 3},
      {R"({"a": [1, 2)", 0, -1}, {R"([{}, {}])", 0, 7},        {R"({"a\"}": 1})", 0, 10},
  };
  for (const auto& c : cases) {
    humanizer::Context ctx = context();
    EXPECT_EQ(humanizer::matchClose(QString::fromUtf8(c.text), c.start, ctx), c.expected) << c.text;
  }
}

// A closed value that decodes is replaced by its readable form, and one that does not decode stays
// as written. An unclosed one is dropped up to the end of the line, later words included. Markdown
// link labels are left alone, and spaces around a replaced value stay, hence the double space in
// "Empty  and ".
TEST(JsonBlocks, ReplaceInlineJsonRendersObjectsInsideProse) {
  struct Case {
    const char* line;
    const char* expected;
  };
  const Case cases[] = {
      {"See [the guide](docs) and {\"status\": \"ok\"}", "See [the guide](docs) and Status: ok"},
      {"Link [{\"a\": 1}](x) stays", "Link [{\"a\": 1}](x) stays"},
      {"Got [\"Tavni\", \"Sulen\"] back", "Got Tavni, Sulen back"},
      {"Failed: {\"error\": \"No seats c_8fK2mQ9xLp3\"} sorry", "Failed: No seats sorry"},
      {"Tail {\"name\": \"Tavni\", \"note", "Tail "},
      {"Tail {\"a\": 1, \"b\": 2 and more words", "Tail "},
      {"A {b and c", "A {b and c"},
      {"Odd {\"x y\" z} stays", "Odd {\"x y\" z} stays"},
      {"No brackets at all", "No brackets at all"},
      {"Empty {} and []", "Empty  and "},
  };
  for (const auto& c : cases) {
    humanizer::Context ctx = context();
    EXPECT_EQ(humanizer::replaceInlineJson(QString::fromUtf8(c.line), ctx),
              QString::fromUtf8(c.expected))
        << c.line;
  }
}

}  // namespace
