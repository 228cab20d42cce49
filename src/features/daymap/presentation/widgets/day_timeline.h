#pragma once

#include <QDateTime>
#include <QList>
#include <QTimeZone>
#include <QWidget>

#include "features/daymap/domain/day_map.h"

// How a node of the timeline is drawn.
enum class NodeStyle { filled, hollow, dashed, free };

// Free stretches get the small dot; the others show how firm they are: fixed filled, flexible
// hollow, tentative dashed.
NodeStyle nodeStyleFor(const DayItem& item);

// The time column of a row: the start alone when the item is a point in time, else the start, an
// en dash and the end, in the zone given.
QString timeSpan(const DayItem& item, const QTimeZone& zone);

// The node of one entry, drawn in a 10-unit square.
class TimelineNode : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kBox = 10;
  explicit TimelineNode(NodeStyle style, QWidget* parent = nullptr);
  NodeStyle style() const { return style_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  NodeStyle style_;
};

// One entry: its time, the rail with its node, and its title with the place and the source.
class TimelineRow : public QWidget {
  Q_OBJECT
 public:
  // Where the node's middle sits below the row's top; the rails of consecutive rows join there.
  static constexpr int kNodeMiddle = 9;
  static constexpr int kTimeWidth = 76;
  static constexpr int kRailWidth = 24;

  TimelineRow(const DayItem& item, bool first, bool last, const QTimeZone& zone,
              QWidget* parent = nullptr);

  QString timeText() const { return time_; }
  QString titleText() const { return title_; }
  bool isFirst() const { return first_; }
  bool isLast() const { return last_; }
  // The rail's line from its top to its bottom, in the row's coordinates.
  std::pair<int, int> railSpan() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString time_;
  QString title_;
  bool first_;
  bool last_;
};

class OutlinePill;

// The day's entries as one timeline, in the order given. A day of thousands of entries opens at
// once: the first kRowsAtOnce rows are built, and the later ones this many at a time on asking.
class DayTimeline : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRowsAtOnce = 50;

  DayTimeline(const QList<DayItem>& items, const QTimeZone& zone, QWidget* parent = nullptr);
  // The rows built so far.
  QList<TimelineRow*> rows() const { return rows_; }
  // Under the rows while entries remain that have none yet.
  OutlinePill* laterItems() const { return later_; }
  void showLaterItems();

 private:
  QList<DayItem> items_;
  QTimeZone zone_;
  QList<TimelineRow*> rows_;
  OutlinePill* later_;
};
