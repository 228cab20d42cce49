// Plain text laid out in lines: what the lines show, and that a text of any length costs no more
// than the lines it shows.
#include "core/design/styled_text.h"

#include <gtest/gtest.h>

#include <chrono>

#include "core/text/bounded_markdown.h"
#include "cpu_time.h"

namespace {

const QChar kEllipsis(0x2026);

QFont font() { return TextStyle{.size = 14}.font(); }

QStringList textsOf(const QList<TextLine>& lines) {
  QStringList texts;
  for (const TextLine& line : lines) texts << line.text;
  return texts;
}

TEST(LayoutTextLines, WrapsAtWordsAndCutsTheLastShownLine) {
  const QString text = QStringLiteral("one two three four five six seven eight nine ten");
  const qreal width = QFontMetricsF(font()).horizontalAdvance(QStringLiteral("one two three "));
  bool cut = true;
  const QList<TextLine> all = layoutTextLines(text, font(), width, 0, &cut);
  EXPECT_FALSE(cut);
  EXPECT_EQ(textsOf(all).join(' '), text);
  EXPECT_EQ(all.first().text, "one two three");

  const QList<TextLine> two = layoutTextLines(text, font(), width, 2, &cut);
  EXPECT_TRUE(cut);
  ASSERT_EQ(two.size(), 2);
  EXPECT_EQ(two[0].text, "one two three");
  EXPECT_TRUE(two[1].text.startsWith("four")) << two[1].text.toStdString();
  EXPECT_TRUE(two[1].text.endsWith(kEllipsis));
  EXPECT_LE(two[1].width, width + 0.5);

  // Exactly as many lines as the text needs: nothing is cut.
  const QList<TextLine> exact = layoutTextLines(text, font(), width, int(all.size()), &cut);
  EXPECT_FALSE(cut);
  EXPECT_EQ(textsOf(exact), textsOf(all));

  EXPECT_EQ(textsOf(layoutTextLines(QStringLiteral("a\nb"), font(), 300, 1)), QStringList{"a b"});
}

struct LongCase {
  const char* name;
  QString text;
  int maxLines;
};

// Millions of characters: laying the whole text out takes seconds, while the lines shown take
// milliseconds, whatever the text's length.
std::vector<LongCase> longCases() {
  const QString word(4'000'000, u'w');
  const QString words = QStringLiteral("word ").repeated(800'000);
  return {{"word_one_line", word, 1},
          {"word_three_lines", word, 3},
          {"word_unbounded", word, 0},
          {"words_three_lines", words, 3},
          {"words_unbounded", words, 0}};
}

class LongText : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongText, CostsNoMoreThanTheLinesItShowsAndEndsInAnEllipsis) {
  const LongCase& c = GetParam();
  QList<TextLine> lines;
  bool cut = false;
  const auto took = cpuTimeOf([&] {
    for (const qreal width : {400.0, 300.0, 200.0})
      lines = layoutTextLines(c.text, font(), width, c.maxLines, &cut);
  });
  EXPECT_LT(took, kResponsiveLimit)
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  EXPECT_TRUE(cut);
  ASSERT_FALSE(lines.isEmpty());
  if (c.maxLines > 0) {
    EXPECT_EQ(lines.size(), c.maxLines);
  }
  EXPECT_TRUE(lines.last().text.endsWith(kEllipsis)) << lines.last().text.toStdString();
  for (const TextLine& line : lines) EXPECT_LE(line.width, 200.5);
  qsizetype shown = 0;
  for (const TextLine& line : lines) shown += line.text.size();
  EXPECT_LE(shown, kMaxMessageLength + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, LongText, ::testing::ValuesIn(longCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutTextLines, AShortLineOfATextCutBeforeLayoutStillSaysSo) {
  // Zero-width marks: a line holds more of them than the cut leaves.
  const QString marks = QString(u'a') + QString(3 * kMaxLineLength, QChar(0x200B));
  bool cut = false;
  const QList<TextLine> lines = layoutTextLines(marks, font(), 400, 1, &cut);
  EXPECT_TRUE(cut);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines.first().text.endsWith(kEllipsis));
}

TEST(StyledTextBounds, AWidgetOfMillionsOfCharactersMeasuresAndDrawsWithinAFrameOrTwo) {
  QWidget window;
  window.resize(480, 900);
  const QString word(4'000'000, u'w');
  for (const int maxLines : {0, 1, 3}) {
    for (const bool scale : {false, true}) {
      if (scale && maxLines != 1) continue;
      auto* text = new StyledText(word, TextStyle{.size = 15}, {}, &window);
      text->setMaxLines(maxLines);
      text->setScaleDown(scale);
      const auto took = cpuTimeOf([&] {
        text->sizeHint();
        text->minimumSizeHint();
        for (const int width : {440, 320, 200}) {
          text->heightForWidth(width);
          text->resize(width, text->heightForWidth(width));
          // A screenful of it, as a scrolling page paints it.
          text->grab(QRect(0, 0, width, 900));
        }
      });
      EXPECT_LT(took, kResponsiveLimit)
          << maxLines
          << " lines: " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
          << " ms";
      EXPECT_LE(text->text().size(), kMaxMessageLength);
      // What is left out is never shown as the end of the text.
      if (!scale) {
        EXPECT_TRUE(text->visibleLines(200).last().endsWith(kEllipsis)) << maxLines << " lines";
      }
      delete text;
    }
  }
}

}  // namespace
