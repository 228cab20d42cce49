#include "core/text/bounded_markdown.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <chrono>

#include "cpu_time.h"

namespace {

const auto kFeatures = QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                       QTextDocument::MarkdownNoHTML);

QString repeated(const QString& piece, qsizetype length) {
  QString out;
  out.reserve(length + piece.size());
  while (out.size() < length) out += piece;
  return out.left(length);
}

// A long reply as the assistant writes one: headed sections of prose with links, bold and code,
// a list, a table and a code listing.
QString longReply() {
  QString out;
  for (int section = 0; section < 16; ++section) {
    out += QString("## Part %1\n\n").arg(section);
    for (int p = 0; p < 4; ++p)
      out +=
          "The **booking** for `Friday` is at [the hotel](https://example.com/hotel) near "
          "the station: ask for *Anna* at the desk, or write to desk@example.com. It costs "
          "₹4,500 a night & breakfast is included.\n\n";
  }
  for (int item = 0; item < 150; ++item) out += QString("- item **%1** with `code`\n").arg(item);
  out += "\n| Day | Place | Time |\n|---|---|---|\n";
  for (int row = 0; row < 30; ++row) out += QString("| %1 | *Lake* | 10:%1 |\n").arg(row % 60);
  out += "\n```cpp\n";
  for (int line = 0; line < 150; ++line) out += "if (a[i] < b && *p != '\\\\') { x |= y; }\n";
  return out + "```\n";
}

TEST(BoundedMarkdown, LongRepliesAsTheAssistantWritesThemStayMarkdown) {
  const QString reply = longReply();
  ASSERT_LT(reply.size(), kMaxMessageLength);
  EXPECT_LT(markdownCost(reply), kMarkdownBudget);
  QTextDocument doc;
  EXPECT_TRUE(setBoundedMarkdown(doc, reply, kFeatures));
  EXPECT_FALSE(doc.toPlainText().contains("**"));
}

struct HostileCase {
  const char* name;
  QString piece;  // repeated to the longest message
};

std::vector<HostileCase> hostileCases() {
  return {
      {"emphasis", "*a"},
      {"code spans", "`a"},
      {"closed code spans", "`a` "},
      {"linked pictures", "[![a](b)](c"},
      {"links", "[a](b) "},
      {"strikethrough", "~a"},
      {"addresses", "a@b.cd "},
      {"web links", "http://a.b "},
      {"line breaks", "a\n"},
      {"list", "- a\n"},
      {"loose list", "- a\n\n"},
      {"quotes", "> a\n"},
      {"table", "|a|b|\n"},
  };
}

class HostileMarkdown : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileMarkdown, IsShownAsPlainTextWithinAFrameOrTwo) {
  // Each of these took Qt's reader from seconds to minutes at this length.
  const QString text = repeated(GetParam().piece, kMaxMessageLength);
  QTextDocument doc;
  bool markdown = true;
  const auto took = cpuTimeOf([&] {
    markdown = setBoundedMarkdown(doc, text, kFeatures);
    doc.setTextWidth(420);
    doc.size();
  });
  EXPECT_FALSE(markdown);
  EXPECT_LT(took, kResponsiveLimit);
  EXPECT_FALSE(doc.toPlainText().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Patterns, HostileMarkdown, ::testing::ValuesIn(hostileCases()),
                         [](const auto& info) {
                           QString name = QString::fromLatin1(info.param.name);
                           name.replace(' ', '_');
                           return name.toStdString();
                         });

TEST(BoundedMarkdown, ATextLongerThanAMessageIsShownPlainAndCut) {
  const QString text = "**Hello** " + QString(5'000'000, 'x');
  QTextDocument doc;
  const auto took = cpuTimeOf([&] { EXPECT_FALSE(setBoundedMarkdown(doc, text, kFeatures)); });
  EXPECT_LT(took, kResponsiveLimit);
  EXPECT_TRUE(doc.toPlainText().startsWith("Hello x"));
  EXPECT_LE(doc.toPlainText().size(), kMaxMessageLength);
}

TEST(BoundedMarkdown, ADeeplyNestedListStopsIndentingAndKeepsItsTextInOrder) {
  constexpr int kLevels = 12;
  QString markdown;
  for (int level = 1; level <= kLevels; ++level)
    markdown += QString(2 * (level - 1), ' ') + "- level " + QString::number(level) + '\n';
  QTextDocument doc;
  ASSERT_TRUE(setBoundedMarkdown(doc, markdown, kFeatures));
  doc.setTextWidth(320);
  ASSERT_GT(doc.size().height(), 0);  // laid out
  QStringList texts;
  qreal deepest = 0;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    if (block.text().isEmpty()) continue;
    texts << block.text();
    ASSERT_NE(block.textList(), nullptr) << block.text().toStdString();
    const qreal left = block.layout()->position().x() + block.layout()->lineAt(0).x();
    deepest = std::max(deepest, left);
    // Each line is one line: nothing is squeezed into a sliver.
    EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
  }
  QStringList expected;
  for (int level = 1; level <= kLevels; ++level) expected << "level " + QString::number(level);
  EXPECT_EQ(texts, expected);
  // The deepest items start where the fourth level does (their marker's room aside).
  EXPECT_LE(deepest, (kMaxMarkdownIndent + 1) * doc.indentWidth());
}

TEST(BoundedMarkdown, TheCostCountsMarksPerParagraphAndItemsOverall) {
  EXPECT_EQ(markdownCost(u""), 0);
  EXPECT_EQ(markdownCost(u"plain words"), 1);
  // A line and its two marks, squared; blank lines part paragraphs.
  EXPECT_EQ(markdownCost(u"*a*"), 9);
  EXPECT_EQ(markdownCost(u"*a*\n\n*a*"), 18);
  EXPECT_EQ(markdownCost(u"*a*\n*a*"), 36);
  // An address or a web link costs more than one mark.
  EXPECT_EQ(markdownCost(u"a@b"), 16);
  // Items and rows are paragraphs of their own, and count again over the whole text.
  EXPECT_EQ(markdownCost(u"- a\n\n- b"), 1 + 1 + 4);
  EXPECT_EQ(markdownCost(u"- *a*\n- b"), 9 + 1 + 4);
  EXPECT_EQ(markdownCost(u"| a |\n| b |"), 9 + 9 + 4);
  // Fenced code is read a line at a time, its marks are no marks.
  EXPECT_EQ(markdownCost(u"```\n**\n**\n```"), 2);
}

}  // namespace
