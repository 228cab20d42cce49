#include "core/text/document_text.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <algorithm>

namespace {

// Qt's marks for the start and end of a frame (a table is one); no text of ours holds them.
constexpr char16_t kFrameStart = 0xFDD0;
constexpr char16_t kFrameEnd = 0xFDD1;

QString cleaned(QString text) {
  text.remove(QChar(kFrameStart));
  text.remove(QChar(kFrameEnd));
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  text.replace(QChar::Nbsp, QLatin1Char(' '));
  return text;
}

}  // namespace

QString documentText(const QTextDocument& document, int from, int to) {
  if (from > to) std::swap(from, to);
  QString out;
  bool first = true;
  QTextTable* lastTable = nullptr;
  QTextTableCell lastCell;
  for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to;
       block = block.next()) {
    QTextTable* table = QTextCursor(block).currentTable();
    const QTextTableCell cell = table ? table->cellAt(block.position()) : QTextTableCell();
    // The empty block that closes a table is no line of its own.
    if (lastTable && block.length() <= 1 && !(table == lastTable && cell.isValid())) {
      lastTable = nullptr;
      lastCell = QTextTableCell();
      continue;
    }
    if (!first) {
      const bool sameTable = table && table == lastTable;
      if (sameTable && cell == lastCell)
        out += QLatin1Char(' ');  // a cell's own paragraphs stay in the cell
      else if (sameTable && cell.row() == lastCell.row())
        out += QLatin1Char('\t');
      else if (!out.isEmpty())  // nothing is copied ahead of the first text
        out += QLatin1Char('\n');
    }
    first = false;
    const int start = std::max(from, block.position());
    const int end = std::min(to, block.position() + block.length() - 1);
    if (end > start) out += cleaned(block.text().mid(start - block.position(), end - start));
    lastTable = table;
    lastCell = cell;
  }
  while (out.endsWith(QLatin1Char('\n'))) out.chop(1);
  return out;
}

QString documentText(const QTextDocument& document) {
  return documentText(document, 0, document.characterCount() - 1);
}
