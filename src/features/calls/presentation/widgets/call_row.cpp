/*
 * Keeps the listed calls in a flat model and paints them as rows that together form one rounded
 * card. The delegate measures in sizeHint() and draws in paint(), and both go through layoutRow(),
 * so a change to the layout reaches the reserved height and the drawing alike. It reads the
 * PhoneCall straight from CallsListModel instead of through roles, and gives no size and paints
 * nothing for another model. The time text is worked out from the clock at each measuring and
 * painting.
 */
#include "features/calls/presentation/widgets/call_row.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>

#include "core/design/app_palette.h"
#include "core/design/design_utils.h"
#include "core/design/styled_text.h"
#include "features/calls/domain/call_words.h"
#include "features/calls/parts/call_badge.h"

namespace {

constexpr int kPadX = 16;
constexpr int kPadY = 14;
constexpr int kGap = 12;
constexpr int kTagsAbove = 8;

TextStyle titleStyle() { return TextStyle{.size = 15, .weight = 600}; }
TextStyle whenStyle() { return TextStyle{.size = 12}; }
TextStyle lineStyle() { return TextStyle{.size = 13, .lineHeight = 1.35}; }

// Positions count from the row's own top left corner, and the tags from tagsAt, so a layout does
// not depend on where the row is scrolled to.
struct RowLayout {
  QRectF badge;
  QRectF title;
  QRectF when;
  QList<TextLine> line;
  QPointF lineAt;
  QList<QRectF> tags;
  QPointF tagsAt;
  qreal height = 0;
};

// Places the badge at the left and stacks the title, the lines and the tags in a column beside it.
// With a badge of 40 px in a row of 360, the column starts at 16 + 40 + 12 = 68 and is 360 - 68 -
// 16 = 276 wide.
RowLayout layoutRow(const PhoneCall& call, const QString& when, qreal width) {
  RowLayout r;
  r.badge = QRectF(kPadX, kPadY, CallRowDelegate::kBadge, CallRowDelegate::kBadge);
  const qreal left = r.badge.right() + kGap;
  // The floor of 40 keeps the width usable for line breaking in a very narrow view, where the
  // subtraction could go below zero.
  const qreal column = std::max<qreal>(40, width - left - kPadX);
  const qreal whenWidth = std::ceil(QFontMetricsF(whenStyle().font()).horizontalAdvance(when));
  const qreal titleHeight = textLineBox(titleStyle());
  // The time sits at the column's right end and the title gets the rest less a gap of 8: in a
  // column of 276 a time of 50 leaves 218 for the title.
  r.when = QRectF(left + column - whenWidth, kPadY, whenWidth, titleHeight);
  r.title = QRectF(left, kPadY, std::max<qreal>(0, column - whenWidth - 8), titleHeight);
  r.lineAt = QPointF(left, r.title.bottom() + 3);
  r.line = layoutTextLines(callLine(call), lineStyle().font(), column, 3);
  const qreal lineHeight = textLineBox(lineStyle()) * r.line.size();
  r.tagsAt = QPointF(left, r.lineAt.y() + lineHeight + kTagsAbove);
  r.tags = CallTagRow::layout(callRowTags(call), column);
  const qreal tagsHeight = r.tags.isEmpty() ? 0 : r.tags.last().bottom();
  // The lower of the badge and the text column sets the height, so a badge of 40 px makes a row at
  // least 14 + 40 + 14 = 68 high.
  r.height = std::max(r.badge.bottom(), r.tagsAt.y() + tagsHeight) + kPadY;
  return r;
}

}  // namespace

QString callRowKey(const QString& callId) { return QStringLiteral("call-") + callId; }

// The swap must stay between the two reset calls: views then drop their old indexes and sizes
// instead of using them on the new rows.
void CallsListModel::setCalls(QList<PhoneCall> calls) {
  beginResetModel();
  calls_ = std::move(calls);
  endResetModel();
}

// Walks the rows in order and returns the first match, or -1 when the id is not listed.
int CallsListModel::indexOfId(const QString& id) const {
  for (int i = 0; i < calls_.size(); ++i)
    if (calls_[i].id == id) return i;
  return -1;
}

int CallsListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a row, and rows have no children in a flat list.
  return parent.isValid() ? 0 : int(calls_.size());
}

QVariant CallsListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= calls_.size()) return {};
  const PhoneCall& call = calls_[index.row()];
  switch (role) {
    case keyRole:
      return callRowKey(call.id);
    case callIdRole:
      return call.id;
    // Rows are painted, not built from widgets, so this joined text is what assistive tools can
    // read.
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return callTitle(call) + QStringLiteral(", ") + callLine(call);
    default:
      return {};
  }
}

CallRowDelegate::CallRowDelegate(std::shared_ptr<Clock> clock, QObject* parent)
    : QStyledItemDelegate(parent), clock_(std::move(clock)) {}

QSize CallRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  const auto* model = qobject_cast<const CallsListModel*>(index.model());
  if (!model) return {};
  const PhoneCall& call = model->calls()[index.row()];
  const QString when = callWhen(call.startedAt, clock_->now(), clock_->timeZone());
  // A row spans the list: its height is laid out for the viewport's width, whatever the option
  // holds while the view is still being laid out.
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  const int width = view ? view->viewport()->width() : option.rect.width();
  // Rounded up to whole pixels: a layout of 83.2 takes 84, so its last fraction is not cut off.
  return {width, int(std::ceil(layoutRow(call, when, width).height))};
}

// Draws from back to front: card, hover tint, divider, then the contents.
void CallRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  const auto* model = qobject_cast<const CallsListModel*>(index.model());
  if (!model) return;
  const PhoneCall& call = model->calls()[index.row()];
  const AppPalette palette = AppPalette::of(qobject_cast<const QWidget*>(option.widget));
  const QString when = callWhen(call.startedAt, clock_->now(), clock_->timeZone());
  const QRectF row = option.rect;
  const RowLayout r = layoutRow(call, when, row.width());
  const bool first = index.row() == 0;
  const bool last = index.row() == model->rowCount() - 1;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // The card: rounded at the top of the first row and the bottom of the last.
  QPainterPath card;
  // A radius of 0 turns the corner points below into plain corners, so a middle row is a rectangle
  // and a single row is rounded at both ends.
  const qreal top = first ? kRadius : 0;
  const qreal bottom = last ? kRadius : 0;
  // The outline runs clockwise from the left edge. Qt counts angles anticlockwise from three
  // o'clock, so the first arc starts at 180 on the left and sweeps -90 up to the top.
  card.moveTo(row.left(), row.top() + top);
  if (first) card.arcTo(QRectF(row.left(), row.top(), 2 * top, 2 * top), 180, -90);
  card.lineTo(row.right() - top, row.top());
  if (first) card.arcTo(QRectF(row.right() - 2 * top, row.top(), 2 * top, 2 * top), 90, -90);
  card.lineTo(row.right(), row.bottom() - bottom);
  if (last)
    card.arcTo(QRectF(row.right() - 2 * bottom, row.bottom() - 2 * bottom, 2 * bottom, 2 * bottom),
               0, -90);
  card.lineTo(row.left() + bottom, row.bottom());
  if (last)
    card.arcTo(QRectF(row.left(), row.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
  card.closeSubpath();
  p->fillPath(card, palette.card);
  if (option.state & QStyle::State_MouseOver) {
    QColor ink = palette.ink;
    ink.setAlphaF(0.05);
    // Filled with the same path as the card, so the tint keeps to the rounded corners.
    p->fillPath(card, ink);
  }
  if (!last) {
    p->setPen(QPen(palette.hairline, 1));
    p->drawLine(QPointF(row.left() + kPadX, row.bottom() - 0.5),
                QPointF(row.right() - kPadX, row.bottom() - 0.5));
  }
  // From here on the coordinates of RowLayout apply. The card above uses the view's coordinates
  // from option.rect, so it has to be drawn before this shift.
  p->translate(row.topLeft());
  CallBadge::paint(*p, r.badge, call, palette);
  p->setFont(titleStyle().font());
  p->setPen(palette.ink);
  p->drawText(r.title, Qt::AlignLeft | Qt::AlignVCenter,
              QFontMetricsF(titleStyle().font())
                  .elidedText(callTitle(call), Qt::ElideRight, r.title.width()));
  p->setFont(whenStyle().font());
  p->setPen(palette.muted);
  p->drawText(r.when, Qt::AlignRight | Qt::AlignVCenter, when);
  p->setFont(lineStyle().font());
  const qreal lineBox = textLineBox(lineStyle());
  // Steps by the same line box that layoutRow() multiplied for the height, so the lines end where
  // the tags' gap begins.
  for (int i = 0; i < r.line.size(); ++i)
    p->drawText(QRectF(r.lineAt.x(), r.lineAt.y() + i * lineBox, r.line[i].width + 2, lineBox),
                Qt::AlignLeft | Qt::AlignVCenter, r.line[i].text);
  // Built by the same call as in layoutRow(), so tag i belongs to rectangle i; a different list
  // here would mismatch them or read past the end.
  const QList<CallTagLook> tags = callRowTags(call);
  for (int i = 0; i < tags.size(); ++i)
    CallTag::paint(*p, r.tagsAt + r.tags[i].topLeft(), tags[i], palette);
  // The view uses one painter for its rows, so the shift, font and pen must not carry over to the
  // next.
  p->restore();
}
