/*
 * Checks the parser that turns a text event stream, arriving in arbitrary chunks, into frames of
 * data with an optional id. A table fixes the line rules, random streams show that the place of
 * the cuts does not matter, and a long frame bounds the time taken. The remaining tests set a cap
 * of 16 characters and check that a larger frame is reported once and skipped while the frames
 * around it survive. The parser keeps state between calls, so each case starts with a new one.
 */
#include "core/network/sse_parser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "cpu_time.h"

namespace {

SseFrame frame(const QString& data, std::optional<QString> id = std::nullopt) {
  return SseFrame{std::move(id), data};
}

// Chunks go in one by one and the frames come back in order. An unfinished frame stays in the
// parser, so a further call with the same parser would continue it. Counts are appended to
// perChunk, which is not cleared first.
std::vector<SseFrame> feed(SseFrameParser& parser, const std::vector<QString>& chunks,
                           std::vector<int>* perChunk = nullptr) {
  std::vector<SseFrame> out;
  for (const auto& chunk : chunks) {
    const auto frames = parser.add(chunk);
    if (perChunk) perChunk->push_back(int(frames.size()));
    out.insert(out.end(), frames.begin(), frames.end());
  }
  return out;
}

struct ParserCase {
  const char* name;
  std::vector<QString> chunks;
  std::vector<SseFrame> frames;
  std::vector<int> perChunk = {};  // frames each chunk completes, when the case is about that
};

// GoogleTest finds this overload by the argument's type and prints the name in place of the
// object's bytes.
void PrintTo(const ParserCase& c, std::ostream* os) { *os << c.name; }

class SseParserCases : public ::testing::TestWithParam<ParserCase> {};

TEST_P(SseParserCases, YieldsTheFrames) {
  const auto& c = GetParam();
  SseFrameParser parser;
  std::vector<int> perChunk;
  EXPECT_EQ(feed(parser, c.chunks, &perChunk), c.frames);
  // Cases that leave the counts out check the frames alone, not when they appear.
  if (!c.perChunk.empty()) {
    EXPECT_EQ(perChunk, c.perChunk);
  }
}

// A CR belongs to the line end only when an LF follows it directly: "a\r\r\n" loses one CR and
// yields "a\r". A CR that ends a chunk therefore stays undecided until the next character. With
// "data: x\r", "\n\r", "\n" the chunks complete 0, 0 and 1 frames, since the second LF is what
// makes the line blank. Blocks whose data is missing or blank yield nothing, but a single space
// after the colon is the only trimming done to data.
const ParserCase kParserCases[] = {
    {"BlankLineInTheNextChunk", {"data: x\n", "\n"}, {frame("x")}, {0, 1}},
    {"CrLfLineEnds", {"data: x\r\n\r\n"}, {frame("x")}},
    {"OneLeadingSpaceRemoved", {"data:  x\n\n", "data:x\n\n"}, {frame(" x"), frame("x")}},
    {"FieldWithoutColonIsEmptyData", {"data\n\n"}, {}},
    {"EmptyDataLineJoinsOthers", {"data\ndata: a\n\n"}, {frame("\na")}},
    {"DataLinesJoinWithLineFeed", {"data: a\ndata: b\n\n"}, {frame("a\nb")}},
    {"CommentOnly", {": keep-alive\n\n"}, {}},
    {"LastIdWins", {"id: 7\nid: 8\ndata: x\n\n"}, {frame("x", "8")}},
    {"EventAndRetryLinesIgnored", {"event: ping\nretry: 10\ndata: x\n\n"}, {frame("x")}},
    {"ThirdLineFeedStartsNextBlock", {"data: a\n\n\ndata: b\n\n"}, {frame("a"), frame("b")}},
    {"SpacesOnlyDataIsBlank", {"data:    \n\n"}, {}},
    {"DataIsNotTrimmed", {"data: a \n\n"}, {frame("a ")}},
    {"IdDoesNotCarryOver", {"id: 1\ndata: a\n\ndata: b\n\n"}, {frame("a", "1"), frame("b")}},
    {"IdWithoutData", {"id: 3\n\n"}, {}},
    {"ChunkEndsMidLine", {"da", "ta: he", "llo\n", "\n"}, {frame("hello")}, {0, 0, 0, 1}},
    {"CrLfSplitAcrossChunks", {"data: x\r", "\n\r", "\n"}, {frame("x")}, {0, 0, 1}},
    {"LoneCrIsText", {"data: a\rb\n\n"}, {frame("a\rb")}},
    {"LoneCrAtChunkEndIsText", {"data: a\r", "b\n\n"}, {frame("a\rb")}},
    {"CrCrLfKeepsOneCr", {"data: a\r\r\n\n"}, {frame("a\r")}},
    {"CrCrLfSplitKeepsOneCr", {"data: a\r", "\r", "\n", "\n"}, {frame("a\r")}},
    {"CrBlankLineIsNoBreak", {"data: a\r\rdata: b\n\n"}, {frame("a\r\rdata: b")}},
    {"MixedLineEnds", {"data: a\r\n\ndata: b\n\r\n"}, {frame("a"), frame("b")}},
    {"ColonInValue", {"data: {\"a\":\"b:c\"}\n\n"}, {frame("{\"a\":\"b:c\"}")}},
    {"FieldNameIsExact", {"Data: x\ndata : y\n\n"}, {}},
    {"UnfinishedTailIsKept", {"data: a\n\ndata: b\n"}, {frame("a")}},
    {"Unicode", {"data: h\u00e9llo \U0001F600\n\n"}, {frame("h\u00e9llo \U0001F600")}},
    {"ManyFramesInOneChunk",
     {"data: 1\n\ndata: 2\n\ndata: 3\n\n"},
     {frame("1"), frame("2"), frame("3")}},
};

// The names become part of the test names, so they must be unique and use letters and digits.
INSTANTIATE_TEST_SUITE_P(Edges, SseParserCases, ::testing::ValuesIn(kParserCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SseFrame, TextForm) {
  EXPECT_EQ(frame("x", "8").toString(), "SseFrame(id: 8, data: x)");
  EXPECT_EQ(frame("x").toString(), "SseFrame(id: null, data: x)");
}

// A stream with every kind of line the service may send, and the frames it holds.
struct Stream {
  // The text and the expected frames are written side by side by the generator, so the expectation
  // does not depend on the parser.
  QString text;
  std::vector<SseFrame> frames;
};

Stream randomStream(std::mt19937& rng, int frameCount) {
  // Yields 0 to n - 1, so pick(4) == 0 holds about one time in four.
  auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
  // No piece ends in CR, because one placed before an LF would be taken as part of the line end
  // and the expected data would be wrong. The CR inside "x\ry" is plain text.
  const QString pieces[] = {"a", "b c", "{\"k\":1}", "\u00e9", "\U0001F600", "x\ry", " ", ":", "z"};
  Stream s;
  for (int i = 0; i < frameCount; ++i) {
    // Chosen once per frame, so one stream can mix both line ends.
    const QString eol = pick(2) ? "\n" : "\r\n";
    if (pick(4) == 0) s.text += ": comment" + eol;
    std::optional<QString> id;
    if (pick(3) == 0) {
      id = QString::number(i);
      s.text += "id: " + *id + eol;
    }
    QStringList lines;
    const int lineCount = 1 + pick(3);
    for (int l = 0; l < lineCount; ++l) {
      // The leading "v" keeps the data from being blank, which would drop the frame, and from
      // starting with a space, which would be removed after a bare "data:".
      QString line = "v" + QString::number(i);
      for (int p = pick(4); p > 0; --p) line += pieces[pick(std::size(pieces))];
      lines << line;
      s.text += (pick(2) ? "data: " : "data:") + line + eol;
    }
    s.text += eol;
    s.frames.push_back(SseFrame{id, lines.join('\n')});
  }
  return s;
}

TEST(SseParserProperty, AnySplitYieldsTheSameFrames) {
  // The fixed seed makes a failing round repeat on the next run.
  std::mt19937 rng(20260305);
  for (int round = 0; round < 200; ++round) {
    // Streams hold 1 to 12 frames.
    const Stream stream = randomStream(rng, 1 + round % 12);
    SseFrameParser whole;
    // The uncut text must parse first, so that a failure further down points to the splitting.
    ASSERT_EQ(feed(whole, {stream.text}), stream.frames) << "round " << round;

    std::vector<QString> chunks;
    for (qsizetype at = 0; at < stream.text.size();) {
      // Chunks of 1..8 characters hit every boundary, CR LF pairs and surrogate halves included.
      const qsizetype n = std::uniform_int_distribution<qsizetype>(1, 8)(rng);
      // The last chunk may be shorter, as mid stops at the end of the text.
      chunks.push_back(stream.text.mid(at, n));
      at += n;
    }
    SseFrameParser split;
    EXPECT_EQ(feed(split, chunks), stream.frames) << "round " << round;
  }
}

TEST(SseParserProperty, OneCharacterAtATimeStaysLinear) {
  // A frame of a million characters fed one at a time: a parser that rescans its buffer on
  // every chunk would need about 10^12 steps here.
  const QString payload(1 << 20, QLatin1Char('p'));
  const QString text = "data: " + payload + "\r\n\r\n";
  // The default cap has to admit 6 + 1,048,576 characters, or the frame would be skipped and
  // nothing would come out.
  SseFrameParser parser;
  QList<SseFrame> out;
  // In this thread's processor time, which a loaded machine does not stretch.
  const auto took = cpuTimeOf([&] {
    // Each chunk is a view into the text, so no string is built per character and the time
    // measured is mainly the parser's.
    for (qsizetype i = 0; i < text.size(); ++i) out += parser.add(QStringView(text).mid(i, 1));
  });
  EXPECT_LT(took, inThisBuild(std::chrono::seconds(1)));
  ASSERT_EQ(out.size(), 1);
  EXPECT_EQ(out.front().data.size(), payload.size());
}

struct OversizeCase {
  const char* name;
  std::vector<QString> chunks;
  std::vector<SseFrame> frames;
};

void PrintTo(const OversizeCase& c, std::ostream* os) { *os << c.name; }

class SseParserOversize : public ::testing::TestWithParam<OversizeCase> {};

TEST_P(SseParserOversize, SkipsTheFrameAndGoesOn) {
  const auto& c = GetParam();
  int oversized = 0;
  // The callback counts reports. One per oversized frame is expected, even when the frame goes on
  // growing over several chunks after it has passed 16.
  SseFrameParser parser([&] { ++oversized; }, 16);
  EXPECT_EQ(feed(parser, c.chunks), c.frames);
  EXPECT_EQ(oversized, 1);
}

// In GrowingTail the first chunk leaves 10 characters, which fit, and the second brings them to
// 24, so the overflow shows up between chunks. Skipping ends at a real blank line: in
// LoneCrDoesNotEndSkipping the CR after the LF is followed by "x", so that line has content and
// the skipped frame continues to the next empty one.
const OversizeCase kOversizeCases[] = {
    {"InOneChunk", {"data: a\n\ndata: 0123456789abcdef\n\ndata: b\n\n"}, {frame("a"), frame("b")}},
    {"GrowingTail",
     {"data: a\n\ndata: 0123", "456789abcdefgh", "ij\n", "\ndata: b\n\n"},
     {frame("a"), frame("b")}},
    {"BlankLineSplitAfterOverflow",
     {"data: 0123456789abcdefgh\n", "\n", "data: b\n\n"},
     {frame("b")}},
    {"CrLfInsideSkippedFrame",
     {"data: 0123456789abcdefgh\r", "\ndata: more\r", "\n\r", "\ndata: b\n\n"},
     {frame("b")}},
    {"LoneCrDoesNotEndSkipping",
     {"data: 0123456789abcdefgh\n", "\rx\n\ndata: b\n\n"},
     {frame("b")}},
    {"CrBetweenLineFeedsIsText",
     {"data: 0123456789abcdefgh", "\n\r", "x\n", "\ndata: b\n\n"},
     {frame("b")}},
};

TEST(SseParserCap, TheCapIsOnTheFrameWhateverTheChunks) {
  // "data: " and ten characters: exactly 16, the largest frame taken.
  const QString largest = "data: 0123456789\r\n\r\n";
  // One character more gives 17. The line ends are not counted, otherwise the 16 above would not
  // fit either.
  const QString larger = "data: 0123456789a\r\n\r\n";
  for (const QString& text : {largest, larger}) {
    const bool fits = text == largest;
    // Runs from single characters up to the whole text in one piece, so the limit is met both
    // inside a chunk and across chunks.
    for (qsizetype size = 1; size <= text.size(); ++size) {
      std::vector<QString> chunks;
      for (qsizetype at = 0; at < text.size(); at += size) chunks.push_back(text.mid(at, size));
      // A small frame afterwards shows that the parser has found its place again.
      chunks.push_back("data: b\n\n");
      int oversized = 0;
      SseFrameParser parser([&] { ++oversized; }, 16);
      const auto frames = feed(parser, chunks);
      EXPECT_EQ(oversized, fits ? 0 : 1) << size;
      EXPECT_EQ(frames.size(), fits ? 2u : 1u) << size;
      EXPECT_EQ(frames.back(), frame("b"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cap, SseParserOversize, ::testing::ValuesIn(kOversizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
