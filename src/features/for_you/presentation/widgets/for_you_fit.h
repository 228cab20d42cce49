#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/design/text_style.h"
#include "features/for_you/domain/for_you_parts.h"

// What a For You card shows in the height it is given, decided from measured heights alone: the
// widgets measure their children, ask here, then lay them out once with the answer.
namespace for_you_fit {

// Unbounded: a box that may grow as tall as its content.
inline constexpr qreal kUnbounded = -1;

// ---- rows that must fit a height

inline constexpr qreal kRowGap = 10;
inline constexpr qreal kMinRowGap = 6;
// The room freed by dropping rows is spread over the gaps, up to this.
inline constexpr qreal kMaxRowGap = 15;

struct RowsInput {
  qreal header = 0;        // its height; 0 without a header
  QList<qreal> rows;       // heights, in order
  QList<qreal> moreLines;  // moreLines[m - 1]: the line shown when m rows are left out
  qreal maxHeight = kUnbounded;
  bool hasHeader = false;  // a header is placed, even one measured at 0 px
};

struct RowsFit {
  int shownRows = 0;
  qreal usedGap = kRowGap;  // after each shown row, the last one too
  int more = 0;             // rows left out, counted by the more line; 0: no more line
  qreal height = 0;         // of the box
  bool overflowed = false;  // the content is taller than the box and is clipped
  // Tops of the header (when there is one), each shown row and the more line (when shown), in
  // order.
  QList<qreal> tops;
};

// The gaps shrink from 10 to 6; then trailing rows give way to a more line, the freed room
// spread over the remaining gaps (6 to 15); when not even one row fits, the header and the more
// line for every row show, clipped to the box.
RowsFit fitRows(const RowsInput& input);

// ---- the message lines of one row detail

// Only the newest messages of a detail are considered.
inline constexpr int kConsideredMessages = 3;

struct LinesInput {
  int count = 0;  // messages in the detail
  // Lines each considered message takes (index 0 is message max(0, count - 3)), with and
  // without the unread prefix in front of it.
  QList<int> leadLines;
  QList<int> plainLines;
  std::optional<int> cap;  // the most lines the block may use
};

struct LinesFit {
  int naturalLines = 0;   // to show the considered messages in full
  int first = 0;          // the first message shown (it carries the unread prefix)
  int firstLines = 0;     // lines the first shown message gets
  bool cutFirst = false;  // the first message is cut to firstLines with an ellipsis
};

// The oldest considered messages give way first; the earliest shown one is cut.
LinesFit fitLines(const LinesInput& input);

// The search for the largest excerpts that let every row show: `fits` lays the rows out with
// the given caps (one per block, in row order; none = no cap) and tells whether every row shows.
// From the last block backwards each is cut to one line until the rows fit; the block whose cut
// made them fit gets back as many lines as still fit (a binary search). Answers the caps of the
// last trial, which stands also when nothing fits.
using Caps = QList<std::optional<int>>;
Caps fitBudget(const QList<int>& naturalLines, const std::function<bool(const Caps&)>& fits);

// ---- sections that hide when the card is short

struct ShortFit {
  bool isShort = false;
  qreal childHeight = 0;  // kUnbounded: as the child likes
};
// `natural` is the content's full height; `hidden` what its hide-when-short sections take.
ShortFit fitOrShort(qreal natural, qreal hidden, qreal maxHeight);

// ---- text that fills a height

inline constexpr int kFillFallbackLines = 3;
// Whole lines of `lineHeight` that fit `maxHeight`; 3 when unbounded; 0 shows nothing.
int fillLines(qreal maxHeight, qreal lineHeight);
// The room the fill element gets under a head.
qreal fillRoom(qreal boxHeight, qreal headHeight);

// ---- bullet rows from text

struct ListRow {
  QString text;
  bool extra = false;  // a line beginning with "+": no visible dot, muted
  bool operator==(const ListRow&) const = default;
};
// The text's lines, trimmed, empty ones dropped, at most maxRows when given.
QList<ListRow> listRows(const QString& text, std::optional<int> maxRows);

}  // namespace for_you_fit

// The card title style for a size: 21, 23 or 26 px, medium weight, tighter for large.
TextStyle forYouTitleStyle(ForYouSize size);

// A header and rows that must fit the height the widget is given: the gaps shrink, then trailing
// rows give way to a more line that counts them (`moreLine(m)` makes the line for m rows left
// out). It lays its children out once with fitRows; what it does not show is hidden, so it is
// neither painted, hit nor given to accessibility. Unbounded (its natural height) it shows every
// row.
class ForYouFitRows final : public QWidget {
  Q_OBJECT
 public:
  ForYouFitRows(QWidget* header, QList<QWidget*> rows, const std::function<QWidget*(int)>& moreLine,
                QWidget* parent = nullptr);

  const for_you_fit::RowsFit& fit() const { return fit_; }
  // How many rows show, as the last layout decided.
  int shownRows() const { return fit_.shownRows; }
  int rowCount() const { return int(rows_.size()); }
  // What a layout in a box of this size would show, measured afresh; nothing moves.
  for_you_fit::RowsFit trial(int width, qreal maxHeight) const {
    return for_you_fit::fitRows(measure(width, maxHeight));
  }
  // Lays the children out again in the present box (after their heights changed).
  void refit() { relayout(); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  for_you_fit::RowsInput measure(int width, qreal maxHeight) const;
  void relayout();

  QWidget* header_;
  QList<QWidget*> rows_;
  QList<QWidget*> moreLines_;
  for_you_fit::RowsFit fit_;
};
