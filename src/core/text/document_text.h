#pragma once

#include <QString>

class QTextDocument;

// The plain text of a document between two positions, as it should reach the clipboard: the
// cells of a table row apart by tabs and rows, paragraphs and list items by line breaks, and
// none of the characters the document keeps for itself (the frame marks around a table, the
// paragraph and line separators). The positions may come in either order.
QString documentText(const QTextDocument& document, int from, int to);
// The whole document so.
QString documentText(const QTextDocument& document);
