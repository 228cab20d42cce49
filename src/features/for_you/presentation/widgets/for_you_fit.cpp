/*
 * Works out what fits in a limited height and lays out a list by the result. The functions in
 * for_you_fit are plain arithmetic on measured heights and line counts, apart from the callback
 * that fitBudget() tries its caps on. ForYouFitRows measures its children, passes the numbers to
 * fitRows() and places, shows or hides the children accordingly. It does so on each resize and
 * whenever a child asks for a new layout, while heightForWidth() runs the same calculation without
 * a limit.
 */
#include "features/for_you/presentation/widgets/for_you_fit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace for_you_fit {

namespace {

// Negative, infinite and NaN heights all mean that there is no limit.
bool bounded(qreal height) { return height >= 0 && std::isfinite(height); }

}  // namespace

// Tries three steps in turn: all rows at the normal gap, all rows at a tighter gap, then fewer
// rows with a counter line. Each row is charged one gap, the last one too, which is why n rows
// cost n gaps here and in the positions below.
RowsFit fitRows(const RowsInput& input) {
  const int n = int(input.rows.size());
  const bool unbounded = !bounded(input.maxHeight);
  const qreal available = unbounded ? 0 : std::max<qreal>(0, input.maxHeight - input.header);
  QList<qreal> total(n + 1, 0);
  for (int k = 1; k <= n; ++k) total[k] = total[k - 1] + input.rows[k - 1];
  const auto moreHeight = [&input](int m) {
    return m >= 1 && m <= input.moreLines.size() ? input.moreLines[m - 1] : 0;
  };

  RowsFit fit;
  fit.shownRows = n;
  if (!unbounded && n >= 1 && kRowGap * n + total[n] > available) {
    if (kMinRowGap * n + total[n] <= available) {
      // Spreads what is left evenly: three rows of 30 in 100 leave 10 / 3 for each gap, accepted
      // as long as this is not under kMinRowGap.
      fit.usedGap = (available - total[n]) / n;
    } else {
      int k = 0;
      // Goes down from n - 1, so the first hit keeps the most rows. Each candidate is tested with
      // the counter line for its own number of hidden rows. If not even one row fits, k stays 0
      // and only the counter follows the header.
      for (int candidate = n - 1; candidate >= 1; --candidate)
        if (total[candidate] + kMinRowGap * candidate + moreHeight(n - candidate) <= available) {
          k = candidate;
          break;
        }
      fit.shownRows = k;
      fit.more = n - k;
      if (k > 0)
        fit.usedGap =
            std::clamp((available - total[k] - moreHeight(fit.more)) / k, kMinRowGap, kMaxRowGap);
    }
  }

  qreal y = 0;
  // A header of zero height still takes an entry, because relayout() pairs tops with widgets by
  // position.
  if (input.hasHeader || input.header > 0) {
    fit.tops.append(0);
    y = input.header;
  }
  for (int i = 0; i < fit.shownRows; ++i) {
    fit.tops.append(y);
    y += input.rows[i] + fit.usedGap;
  }
  if (fit.more > 0) {
    fit.tops.append(y);
    y += moreHeight(fit.more);
  }
  fit.height = unbounded ? y : std::min(y, input.maxHeight);
  fit.overflowed = y > fit.height;
  return fit;
}

LinesFit fitLines(const LinesInput& input) {
  LinesFit fit;
  if (input.count <= 0) return fit;
  const int start = std::max(0, input.count - kConsideredMessages);
  const int considered = input.count - start;
  // Missing entries and counts below 1 are taken as one line. The index is relative to start, not
  // to the whole list.
  const auto lead = [&input](int i) { return std::max(1, int(input.leadLines.value(i, 1))); };
  const auto plain = [&input](int i) { return std::max(1, int(input.plainLines.value(i, 1))); };
  // after[i]: the plain lines of the messages after message i (i relative to start).
  QList<int> after(considered, 0);
  for (int i = considered - 2; i >= 0; --i) after[i] = after[i + 1] + plain(i + 1);
  fit.naturalLines = lead(0) + after[0];
  const int budget = input.cap.value_or(fit.naturalLines);
  // The last message stays the choice when no start fits, so a cap of 0 still shows one line of
  // it.
  int first = considered - 1;
  for (int i = 0; i < considered; ++i)
    if (after[i] + 1 <= budget) {
      first = i;
      break;
    }
  fit.first = start + first;
  fit.firstLines = std::max(1, budget - after[first]);
  fit.cutFirst = fit.firstLines < lead(first);
  if (!fit.cutFirst) fit.firstLines = lead(first);
  return fit;
}

// Shortens from the last entry backwards, and an earlier one is touched only when all after it are
// down to one line. It relies on `fits` not turning false when a cap gets smaller.
Caps fitBudget(const QList<int>& naturalLines, const std::function<bool(const Caps&)>& fits) {
  Caps caps(naturalLines.size(), std::nullopt);
  if (fits(caps)) return caps;
  for (qsizetype i = naturalLines.size() - 1; i >= 0; --i) {
    caps[i] = 1;
    if (!fits(caps)) continue;
    int low = 1;
    int high = naturalLines[i];
    // low is known to fit and high known not to, as the entry failed uncapped. With 9 natural
    // lines and room for 6 it tries 5, 7 and 6, and ends with low at 6.
    while (high - low > 1) {
      const int mid = (low + high) / 2;
      caps[i] = mid;
      if (fits(caps))
        low = mid;
      else
        high = mid;
    }
    caps[i] = low;
    // The last probe may have been one that failed. Calling again leaves a callback that applies
    // the caps with the chosen ones.
    fits(caps);
    return caps;
  }
  return caps;
}

ShortFit fitOrShort(qreal natural, qreal hidden, qreal maxHeight) {
  if (!bounded(maxHeight)) return {false, kUnbounded};
  const bool isShort = maxHeight < natural;
  // The short form never goes below the natural height less what it hides: natural 200 with 60
  // hidden gives 140 for a limit of 120, but 160 for a limit of 160.
  return {isShort, isShort ? std::max(maxHeight, natural - hidden) : maxHeight};
}

int fillLines(qreal maxHeight, qreal lineHeight) {
  if (!bounded(maxHeight)) return kFillFallbackLines;
  if (lineHeight <= 0) return 0;
  // Half a pixel of tolerance keeps rounding from costing a line: 59.6 at a line height of 20
  // still counts as 3.
  return std::max(0, int(std::floor((maxHeight + 0.5) / lineHeight)));
}

qreal fillRoom(qreal boxHeight, qreal headHeight) {
  return std::max<qreal>(0, boxHeight - headHeight);
}

QList<ListRow> listRows(const QString& text, std::optional<int> maxRows) {
  QList<ListRow> rows;
  for (const QString& raw : text.split(u'\n')) {
    const QString line = raw.trimmed();
    if (line.isEmpty()) continue;
    // Blank lines are skipped before this test and do not use up the limit, while lines led by "+"
    // do.
    if (maxRows && rows.size() >= *maxRows) break;
    rows.append({line, line.startsWith(u'+')});
  }
  return rows;
}

}  // namespace for_you_fit

TextStyle forYouTitleStyle(ForYouSize size) {
  const bool large = size == ForYouSize::large;
  const qreal px = size == ForYouSize::small ? 21 : size == ForYouSize::medium ? 23 : 26;
  return TextStyle{.size = px,
                   .weight = 500,
                   .letterSpacing = large ? -0.5 : -0.4,
                   .lineHeight = large ? 1.2 : 1.25};
}

namespace {

qreal heightAt(const QWidget* widget, int width) {
  if (!widget) return 0;
  // A fixed height is taken as it is, without asking for a hint. Otherwise height-for-width goes
  // before the size hint, and the floor of 0 absorbs the -1 of an invalid hint.
  if (widget->minimumHeight() == widget->maximumHeight()) return widget->minimumHeight();
  const int wanted =
      widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
  return std::max({wanted, widget->minimumHeight(), 0});
}

// Accessibility sees only the children a fitting widget shows.
class ShownChildrenAccessible final : public QAccessibleWidget {
 public:
  explicit ShownChildrenAccessible(QWidget* widget) : QAccessibleWidget(widget) {}
  int childCount() const override { return int(shown().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> list = shown();
    return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list[index])
                                             : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child ? int(shown().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
  }

 private:
  QList<QWidget*> shown() const {
    QList<QWidget*> list;
    for (QWidget* w : widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!w->isHidden()) list.append(w);
    return list;
  }
};

// Qt offers each class name to the installed factories; null for all others leaves them to the
// next one.
QAccessibleInterface* fitRowsAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String("ForYouFitRows") && object && object->isWidgetType())
    return new ShownChildrenAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace

ForYouFitRows::ForYouFitRows(QWidget* header, QList<QWidget*> rows,
                             const std::function<QWidget*(int)>& moreLine, QWidget* parent)
    : QWidget(parent), header_(header), rows_(std::move(rows)) {
  // A static initialiser runs once per process, so further lists do not install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(&fitRowsAccessible);
    return true;
  }();
  (void)installed;
  if (header_) header_->setParent(this);
  for (QWidget* row : rows_) row->setParent(this);
  // One counter line is built ahead for each possible number of hidden rows, so fitting can
  // measure them all. A missing line becomes an empty widget, which keeps moreLines_[m - 1] the
  // line for m.
  for (int m = 1; m <= rows_.size(); ++m) {
    QWidget* line = moreLine ? moreLine(m) : nullptr;
    if (!line) line = new QWidget;
    line->setParent(this);
    line->hide();
    moreLines_.append(line);
  }
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

for_you_fit::RowsInput ForYouFitRows::measure(int width, qreal maxHeight) const {
  for_you_fit::RowsInput input;
  input.header = heightAt(header_, width);
  input.hasHeader = header_ != nullptr;
  for (QWidget* row : rows_) input.rows.append(heightAt(row, width));
  for (QWidget* line : moreLines_) input.moreLines.append(heightAt(line, width));
  input.maxHeight = maxHeight;
  return input;
}

int ForYouFitRows::heightForWidth(int width) const {
  return int(std::ceil(for_you_fit::fitRows(measure(width, for_you_fit::kUnbounded)).height));
}

QSize ForYouFitRows::sizeHint() const {
  const int width = std::max(200, QWidget::sizeHint().width());
  return {width, heightForWidth(width)};
}

void ForYouFitRows::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

bool ForYouFitRows::event(QEvent* event) {
  // Sent when a child's size hint changes; the choice of shown rows may then be different at the
  // same height.
  if (event->type() == QEvent::LayoutRequest) relayout();
  return QWidget::event(event);
}

void ForYouFitRows::relayout() {
  const int width = this->width();
  fit_ = for_you_fit::fitRows(measure(width, height()));
  QList<QWidget*> shown;
  if (header_) shown.append(header_);
  for (int i = 0; i < rows_.size(); ++i) {
    if (i < fit_.shownRows)
      shown.append(rows_[i]);
    else
      rows_[i]->hide();
  }
  for (int m = 1; m <= moreLines_.size(); ++m) {
    // With nothing hidden, more is 0 and matches no line, so all counters are hidden.
    if (m == fit_.more)
      shown.append(moreLines_[m - 1]);
    else
      moreLines_[m - 1]->hide();
  }
  // The list was gathered in the order fitRows() fills tops: header, rows, counter. Changing one
  // order without the other would put children at the wrong heights.
  for (int i = 0; i < shown.size() && i < fit_.tops.size(); ++i) {
    QWidget* child = shown[i];
    child->setGeometry(0, int(std::round(fit_.tops[i])), width,
                       int(std::ceil(heightAt(child, width))));
    child->show();
  }
  // Content taller than the box is cut at its edge: children paint only inside this widget.
}
