#pragma once

#include <QRegularExpression>
#include <QString>

// A Markdown link: group 1 is its text, group 2 its target.
const QRegularExpression& markdownLink();

// Every Markdown link replaced by its text.
QString withPlainLinks(const QString& text);

// Markdown reduced to plain text: links, list and heading markers, bold markers, inline code
// backticks and escaping backslashes are removed.
QString plainMarkdown(const QString& text);
