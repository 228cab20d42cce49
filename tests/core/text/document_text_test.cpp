// What a copy from a document puts on the clipboard: tables as tab-separated rows, and never the
// characters Qt keeps for itself.
#include "core/text/document_text.h"

#include <gtest/gtest.h>

#include <QTextDocument>

#include "core/text/bounded_markdown.h"

namespace {

const auto kGitHubMarkdown = QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                             QTextDocument::MarkdownNoHTML);

bool holdsInternalMarks(const QString& text) {
  for (QChar c : text)
    if (c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1 || c == QChar::ParagraphSeparator ||
        c == QChar::LineSeparator)
      return true;
  return false;
}

TEST(DocumentText, ATableCopiesAsTabSeparatedRows) {
  QTextDocument doc;
  setBoundedMarkdown(doc,
                     "Prices:\n\n| Item | Cost |\n|---|---|\n| Tea | 20 |\n|  | 5 |\n\nThat's all.",
                     kGitHubMarkdown);
  const QString all = documentText(doc);
  EXPECT_FALSE(holdsInternalMarks(all));
  EXPECT_EQ(all, "Prices:\nItem\tCost\nTea\t20\n\t5\nThat's all.");

  // A selection that starts inside the table keeps its cells apart the same way.
  const int tea = doc.toPlainText().indexOf("Tea");
  const int end = doc.toPlainText().indexOf("That's");
  ASSERT_GE(tea, 0);
  EXPECT_EQ(documentText(doc, end + 4, tea), "Tea\t20\n\t5\nThat");
}

TEST(DocumentText, ParagraphsAndItemsAreLinesAndPartsAreCut) {
  QTextDocument doc;
  setBoundedMarkdown(doc, "One paragraph.\n\n- first\n- second", kGitHubMarkdown);
  EXPECT_EQ(documentText(doc), "One paragraph.\nfirst\nsecond");
  EXPECT_EQ(documentText(doc, 4, 13), "paragraph");
  EXPECT_EQ(documentText(doc, 4, 4), "");
}

}  // namespace
