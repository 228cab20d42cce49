/*
 * Lays out a day's entries as rows of time, rail and words, with a button below that reveals more
 * rows. DayTimeline keeps its own copy of the entries and builds TimelineRow widgets in batches
 * through showLaterItems, first from its constructor and then on each tap. A row paints its
 * stretch of the rail itself, while a child TimelineNode draws the marker over it. Rows touch each
 * other without spacing, so the separate stretches read as one line.
 */
#include "features/daymap/presentation/widgets/day_timeline.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "core/design/brivo_icons.h"
#include "core/design/glyphs.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/utils/time_format.h"

namespace {

// The diameter of the dot for a free stretch, within the node's square of kBox.
constexpr int kFreeDot = 6;
constexpr int kRowGap = 18;

// The line has no parent yet; it gets one from the layout it is added to.
StyledText* smallLine(const QString& text) {
  auto* line = new StyledText(text, TextStyle{.size = 12}, &muted);
  line->setMaxLines(1);
  return line;
}

}  // namespace

// The kind is tested before the certainty, so a free stretch gets its dot however firm it is
// marked.
NodeStyle nodeStyleFor(const DayItem& item) {
  if (item.kind == DayItemKind::free) return NodeStyle::free;
  switch (item.certainty) {
    case DayCertainty::tentative:
      return NodeStyle::dashed;
    case DayCertainty::flexible:
      return NodeStyle::hollow;
    case DayCertainty::fixed:
      break;
  }
  return NodeStyle::filled;
}

QString timeSpan(const DayItem& item, const QTimeZone& zone) {
  const QString start = clock12(item.start.toTimeZone(zone).time());
  // QDateTime compares instants, so a start and an end given in different zones still count as one
  // point in time. Only the time of day is shown: an entry that ends after midnight carries no
  // sign of the next date.
  if (item.end == item.start) return start;
  return start + QString::fromUtf8(" – ") + clock12(item.end.toTimeZone(zone).time());
}

// ---- node ----

TimelineNode::TimelineNode(NodeStyle style, QWidget* parent) : QWidget(parent), style_(style) {
  setFixedSize(kBox, kBox);
  setAttribute(Qt::WA_TranslucentBackground);
}

void TimelineNode::paintEvent(QPaintEvent*) {
  const AppPalette palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(0, 0, kBox, kBox);
  switch (style_) {
    case NodeStyle::filled:
      p.setPen(Qt::NoPen);
      p.setBrush(palette.ink);
      p.drawEllipse(box);
      break;
    case NodeStyle::hollow:
      p.setPen(QPen(palette.ink, 1.4));
      p.setBrush(palette.background);
      // The pen is centred on the outline, so half its width of 1.4 lies outside. Drawing in by
      // 0.7 gives an ellipse 8.6 wide whose stroke ends exactly at the 10-unit edge.
      p.drawEllipse(box.adjusted(0.7, 0.7, -0.7, -0.7));
      break;
    case NodeStyle::dashed: {
      p.setPen(Qt::NoPen);
      // Filled with the background first, otherwise the rail painted by the row would show through
      // the gaps between the dashes.
      p.setBrush(palette.background);
      p.drawEllipse(box);
      DashedOutlinePainter outline;
      outline.color = palette.ink;
      outline.strokeWidth = 1.4;
      outline.dashLength = 2.2;
      outline.gapLength = 1.8;
      outline.oval = true;
      outline.paint(p, box.size());
      break;
    }
    case NodeStyle::free: {
      p.setPen(Qt::NoPen);
      p.setBrush(ColorFade::fade(palette.muted, 0.45));
      // (10 - 6) / 2 = 2 on each side, which leaves a centred dot 6 wide.
      const qreal inset = (kBox - kFreeDot) / 2.0;
      p.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
      break;
    }
  }
}

// ---- row ----

TimelineRow::TimelineRow(const DayItem& item, bool first, bool last, const QTimeZone& zone,
                         QWidget* parent)
    : QWidget(parent), time_(timeSpan(item, zone)), first_(first), last_(last) {
  const bool free = item.kind == DayItemKind::free;
  // A free stretch repeats its end in the title, in the same zone as the time column.
  title_ =
      free ? item.title + QString::fromUtf8(" · Until ") + clock12(item.end.toTimeZone(zone).time())
           : item.title;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* time = new StyledText(time_, TextStyle{.size = 12, .lineHeight = 1.3}, &muted);
  time->setObjectName(QStringLiteral("timeline-time"));
  time->setAlignment(Qt::AlignRight);
  time->setFixedWidth(kTimeWidth);
  row->addWidget(time, 0, Qt::AlignTop);

  auto* rail = new QWidget;
  rail->setFixedWidth(kRailWidth);
  auto* node = new TimelineNode(nodeStyleFor(item), rail);
  // Centres the node on the rail: x = (24 - 10) / 2 = 7 and y = 9 - 5 = 4, so its middle is at 12,
  // 9 within the rail widget. paintEvent and railSpan use the same constants, so change them
  // together.
  node->move((kRailWidth - TimelineNode::kBox) / 2, kNodeMiddle - TimelineNode::kBox / 2);
  node->setObjectName(QStringLiteral("timeline-node"));
  row->addWidget(rail);

  auto* words = new QVBoxLayout;
  // The gap between entries is a margin inside the row rather than layout spacing. It therefore
  // counts in height(), and the rail runs through it without a break.
  words->setContentsMargins(0, 0, 0, last ? 4 : kRowGap);
  words->setSpacing(3);
  auto* title = new StyledText(title_, TextStyle{.size = 14.5, .weight = free ? 400 : 500},
                               free ? StyledText::ColorFn(&muted) : StyledText::ColorFn(&ink));
  title->setObjectName(QStringLiteral("timeline-title"));
  words->addWidget(title);
  // A free stretch shows neither place nor source, even when the item has them.
  if (!free && item.location) {
    auto* where = new QHBoxLayout;
    where->setSpacing(4);
    where->addWidget(new IconView(BrivoIcon::locationOn, 13, &muted), 0, Qt::AlignVCenter);
    auto* place = smallLine(*item.location);
    place->setObjectName(QStringLiteral("timeline-location"));
    where->addWidget(place, 1);
    words->addLayout(where);
  }
  if (!free && item.source) {
    auto* source = smallLine(*item.source);
    source->setObjectName(QStringLiteral("timeline-source"));
    words->addWidget(source);
  }
  row->addLayout(words, 1);
}

// A middle row 60 high gives 0 to 60, the first row 9 to 60 and the last 0 to 9. A day's only
// entry gives 9 to 9, for which paintEvent draws nothing.
std::pair<int, int> TimelineRow::railSpan() const {
  const int top = first_ ? kNodeMiddle : 0;
  const int bottom = last_ ? kNodeMiddle : height();
  return {top, bottom};
}

// A widget paints before its children, so the node ends up on top of this line. With the time
// column 76 wide and half the rail 12, the line stands at x = 88.
void TimelineRow::paintEvent(QPaintEvent*) {
  const auto [top, bottom] = railSpan();
  if (bottom <= top) return;
  QPainter p(this);
  p.setPen(QPen(AppPalette::of(this).hairline, 1));
  const qreal x = kTimeWidth + kRailWidth / 2.0;
  p.drawLine(QPointF(x, top), QPointF(x, bottom));
}

// ---- timeline ----

DayTimeline::DayTimeline(const QList<DayItem>& items, const QTimeZone& zone, QWidget* parent)
    : QWidget(parent), items_(items), zone_(zone) {
  setObjectName(QStringLiteral("day-timeline"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Made before the first batch, because showLaterItems inserts rows above it and sets its label.
  later_ = new OutlinePill(
      QString(), [this] { showLaterItems(); },
      {.expand = false, .height = 40, .fontSize = 14, .key = QStringLiteral("day-map-later")});
  column->addWidget(later_, 0, Qt::AlignHCenter);
  showLaterItems();
}

// The number of rows built is also the index of the next entry, so no separate position is kept.
// With 120 entries, successive calls build 50, 50 and 20 rows; a further call builds none.
void DayTimeline::showLaterItems() {
  auto* column = static_cast<QVBoxLayout*>(layout());
  const qsizetype from = rows_.size();
  const qsizetype to = std::min<qsizetype>(items_.size(), from + kRowsAtOnce);
  // Each goes in above the button. The last row built stops its rail at its node only when it is
  // the day's last: otherwise the rail runs on towards the rows still to come.
  for (qsizetype i = from; i < to; ++i) {
    auto* row = new TimelineRow(items_[i], i == 0, i == items_.size() - 1, zone_);
    rows_ << row;
    // The button is the layout's only other item and stays last, so the entry's index is also its
    // place in the layout.
    column->insertWidget(int(i), row);
  }
  const qsizetype left = items_.size() - rows_.size();
  later_->setVisible(left > 0);
  // %L1 groups digits by the default locale: 2000 entries leave 1950 after the first batch, shown
  // as 1,950 in English.
  later_->setLabel(left == 1 ? QStringLiteral("Show 1 later item")
                             : QStringLiteral("Show later items · %L1 more").arg(left));
}
