#pragma once

// The humaniser's own building blocks, shared by its source files and its tests.

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <optional>
#include <variant>
#include <vector>

#include "core/text/readable_detail.h"
#include "core/text/text_patterns.h"
#include "core/utils/json_types.h"

class Clock;

namespace humanizer {

// What one call into the humaniser carries along: where dates are shown, how deep values nest,
// and how much scanning the bracket and block searches may still do. Those searches restart at
// every line or bracket that could open JSON, which on hostile input (thousands of unclosed
// brackets) would cost time quadratic in its length; past the budget such a line or bracket is
// taken as plain text instead.
class Context {
 public:
  Context(const Clock* clock, qsizetype inputLength);

  QTimeZone zone() const;
  // Charges `n` characters of scanning; false once the budget is spent.
  bool spend(qsizetype n);
  bool exhausted() const { return exhausted_; }

  // Values nest (lists in objects in JSON text inside strings); deeper than this they are
  // left out rather than risking the stack.
  static constexpr int kMaxDepth = 32;
  int depth = 0;

 private:
  const Clock* clock_;
  qint64 budget_;
  bool exhausted_ = false;
};

class DepthGuard {
 public:
  explicit DepthGuard(Context& ctx) : ctx_(ctx) { ++ctx_.depth; }
  ~DepthGuard() { --ctx_.depth; }
  bool tooDeep() const { return ctx_.depth > Context::kMaxDepth; }

 private:
  Context& ctx_;
};

// --- patterns ------------------------------------------------------------------------------

const QRegularExpression& garbagePattern();
const QRegularExpression& quotedKeyPattern();
const QRegularExpression& keyedFragmentPattern();

// --- JSON blocks and lenient decoding ------------------------------------------------------

struct Prose {
  QString line;
};
struct JsonBlock {
  Json value;
};
struct Broken {
  QStringList lines;
};
using Segment = std::variant<Prose, JsonBlock, Broken>;

std::vector<Segment> segments(const QString& text, Context& ctx);
bool opensJson(const QString& line);
struct BlockEnd {
  qsizetype end;
  bool isBlock;
};
BlockEnd blockEnd(const QStringList& lines, qsizetype start, Context& ctx);
std::optional<Json> decodeLenient(const QString& text, Context& ctx);
std::optional<Json> tryDecode(QStringView text, Context& ctx);
Json decodeScalar(const QString& text, Context& ctx);
QString replaceInlineJson(const QString& line, Context& ctx);
qsizetype matchClose(QStringView text, qsizetype start, Context& ctx);
std::optional<QChar> nextNonSpace(QStringView text, qsizetype from);

// --- prose ---------------------------------------------------------------------------------

QString readableLine(const QString& text, bool reference, Context& ctx);
QString stripSlugs(const QString& text);
QString stripIds(const QString& text, bool reference);
QString tidy(const QString& text);
QString foldTrailingVia(const QString& text);

// --- values and rows -----------------------------------------------------------------------

QString snakeKey(const QString& key);
QString valueText(const Json& value, const QString* key, Context& ctx);
QString summary(const Json& object, Context& ctx);
std::optional<QString> errorMessage(const Json& object);
QString inlineForm(const Json& value, Context& ctx);
std::vector<ReadableDetail> jsonGroups(const Json& value, Context& ctx);
ReadableDetail jsonDetail(const Json& value, Context& ctx);
QList<ReadableRow> mapRows(const Json& object, Context& ctx);
QString inlineDetail(const ReadableDetail& detail);

struct Fragment {
  std::optional<ReadableRow> row;
  QString text;  // empty: none
};
std::optional<Fragment> fragment(const QString& line, Context& ctx);
ReadableDetail lenientDetail(const QStringList& lines, Context& ctx);
QString markdownGroups(const std::vector<ReadableDetail>& groups);
QString escapeMarkdown(const QString& text);

}  // namespace humanizer
