#pragma once

// White space and patterns as the service's texts mean them, shared by the humaniser and every
// feature that reads service text with regular expressions.

#include <QRegularExpression>
#include <QString>
#include <QStringView>

namespace humanizer {

// Any white space: the Unicode White_Space characters and the byte-order mark. Trimming and
// every `\s` in the patterns below use this one class.
bool isBlank(QChar c);
QString trimmed(const QString& text);
QString trimmedLeft(const QString& text);
QString trimmedRight(const QString& text);
bool isBlankText(QStringView text);
// Every run of white space made one space.
QString collapseBlanks(const QString& text);

// Compiles a pattern written with JavaScript semantics: `\s` and `\S` mean the blank class
// above, `.` stops at every line terminator and `$` matches only at the very end. `\w`, `\d` and
// `\b` keep their ASCII meaning.
QRegularExpression jsRegex(QStringView pattern, QRegularExpression::PatternOptions options = {});

}  // namespace humanizer
