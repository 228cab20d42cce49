#pragma once

#include <QString>
#include <QStringView>
#include <QTextDocument>
#include <QTextOption>

// The longest text of one message the service sends, in UTF-16 code units: a longer one is cut
// there, and a reply streamed past it stops growing. Laid out as plain text, the worst text this
// long (one unbroken word) costs a fraction of a second once.
inline constexpr qsizetype kMaxMessageLength = 32 * 1024;

// The text cut to at most `most` code units, never between the two halves of a character.
QString cutToLength(const QString& text, qsizetype most);

// Plain text from outside (a card's title, a row's name, a call's summary) is cut before it is
// laid out: laying text out costs time in proportion to its length, at every width a layout asks
// about, so a title of a million characters held the window for over a minute. The layout of
// plain lines (layoutTextLines, StyledText) goes through textForLines.
//
// More characters than one line can show at any width a window takes: a thousand of the narrowest
// glyphs are wider than a screen, so no line that would show is cut short by this.
inline constexpr qsizetype kMaxLineLength = 1000;

// The part of the text that `lines` lines can show: kMaxLineLength characters a line, and without
// a line budget (0) no more than a message may hold (kMaxMessageLength). Never cuts between the
// two halves of a character; the same string when nothing is cut.
QString textForLines(const QString& text, int lines);

// What Qt's Markdown reader would cost on the text, in units of about 60 ns. The reader inserts
// each run of text between two marks separately, and each insertion into a paragraph, a list or
// a table costs time in proportion to what that paragraph, list or table already holds, so a
// paragraph of many marks (`a `a `a …, *a*a*a…, a thousand links) costs the square of their
// number: tens of seconds for a few dozen kilobytes. Counted in one pass: for each paragraph
// (lines between blank lines; each list item and table row is one), the square of its lines and
// marks; for the whole text, the squares of its list items and of its table rows. Fenced code
// is read line by line.
qint64 markdownCost(QStringView markdown);

// How a text wraps: at word boundaries, or anywhere when it holds a word longer than
// kLongestWord. Qt looks for a word boundary over the whole rest of a word on each line it breaks
// from it, which for one word of 64 K characters costs a sixth of a second; a line of a word that
// long is no reading anyway.
inline constexpr qsizetype kLongestWord = 1000;
QTextOption::WrapMode wrapModeFor(QStringView text);

// The cost above which Markdown is shown as plain text: about 25 ms of the reader's time. Replies
// with hundreds of paragraphs, links and list items stay well within it.
inline constexpr qint64 kMarkdownBudget = 400'000;

// The deepest a list indents: each level moves its text one indent width (40 px) to the right,
// and a list nested ten deep would leave its text a few letters at the right edge.
inline constexpr int kMaxMarkdownIndent = 4;

// Fills the document with the Markdown, or, when it is longer than a message may be or would
// cost more than kMarkdownBudget, with its plain text (cut to kMaxMessageLength), and wraps it
// by wrapModeFor: no text may hold the window for more than a frame or two. Lists indent at
// most kMaxMarkdownIndent levels. True when it was read as Markdown.
bool setBoundedMarkdown(QTextDocument& document, const QString& markdown,
                        QTextDocument::MarkdownFeatures features);
