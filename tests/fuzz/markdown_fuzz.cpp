// Links: core_text
// Options: -max_len=65536
//
// The Markdown path of a reply on arbitrary text: the humaniser, then the document a thread row
// or a card lays out. Nothing may crash, and no text may take the reader past its budget: the
// run's time-out catches one that does. Inputs reach the longest message the service sends.

#include <QGuiApplication>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/text/bounded_markdown.h"
#include "core/text/readable_text.h"

namespace {

const auto kFeatures = QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                       QTextDocument::MarkdownNoHTML);

void layOut(const QString& markdown) {
  QTextDocument doc;
  doc.setUndoRedoEnabled(false);
  const bool read = setBoundedMarkdown(doc, markdown, kFeatures);
  // Read as Markdown only within the budget.
  if (read && (markdown.size() > kMaxMessageLength || markdownCost(markdown) > kMarkdownBudget))
    std::abort();
  doc.setTextWidth(420);
  (void)doc.size();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Laying text out takes fonts, which take the application object.
  static int argc = 1;
  static char name[] = "markdown_fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  layOut(text);
  layOut(readableMarkdown(text));
  return 0;
}
