/*
 * Draws the conversation list as one widget, with each row's place computed from its number times
 * kRowHeight. A new list enters through RecentsModel::setConversations(), whose reset makes the
 * view drop its hover and press, take the new height and repaint. Mouse positions are turned back
 * into rows by rowAt(). A press starts a timer, and whichever comes first, its end or the release,
 * decides between onLongPress_ and onOpen_. The selected row is not stored but derived from path_.
 */
#include "app/shell/recents_view.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/design/app_palette.h"
#include "core/design/contrast.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/design/text_style.h"
#include "core/navigation/app_routes.h"

namespace {
constexpr qreal kRowRadius = 14;
constexpr qreal kPaddingH = 12;
constexpr qreal kDot = 6;
constexpr qreal kDotGap = 8;
}  // namespace

void RecentsModel::setConversations(QList<Conversation> conversations) {
  // modelReset is emitted by endResetModel(), so the view's handler already counts the new rows.
  beginResetModel();
  conversations_ = std::move(conversations);
  endResetModel();
}

int RecentsModel::rowCount(const QModelIndex& parent) const {
  // A flat list: a valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : int(conversations_.size());
}

QVariant RecentsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= conversations_.size()) return {};
  const Conversation& c = conversations_.at(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return c.displayTitle();
    case idRole:
      return c.id;
    case statusRole:
      return static_cast<int>(c.status);
    default:
      return {};
  }
}

bool matchesSearch(const Conversation& conversation, const QString& query) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return true;
  return conversation.displayTitle().toLower().contains(q) ||
         conversation.lastMessage.value_or(QString()).toLower().contains(q);
}

bool isConversationPath(const QString& path, const QString& conversationId) {
  const QString thread = AppRoutes::thread(conversationId);
  // The slash keeps conversation c1 from matching the path of c12, while a page under c1 still
  // matches.
  return path == thread || path.startsWith(thread + QLatin1Char('/'));
}

RecentsView::RecentsView(RecentsModel* model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("drawer-recents"));
  setAttribute(Qt::WA_TranslucentBackground);
  // Without tracking, move events arrive only while a button is held and hovering would not show.
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    // Both are row numbers of the old list and could point at another conversation in the new one.
    pressedRow_.reset();
    hoveredRow_.reset();
    syncHeight();
    update();
  });
  syncHeight();
}

void RecentsView::setPath(const QString& path) {
  path_ = path;
  update();
}

std::optional<int> RecentsView::selectedRow() const {
  for (int row = 0; row < model_->rowCount(); ++row)
    if (isConversationPath(path_, model_->at(row).id)) return row;
  return std::nullopt;
}

QRect RecentsView::rowRect(int row) const { return {0, row * kRowHeight, width(), kRowHeight}; }

QSize RecentsView::sizeHint() const { return {200, model_->rowCount() * kRowHeight}; }

void RecentsView::syncHeight() {
  setFixedHeight(model_->rowCount() * kRowHeight);
  updateGeometry();
}

int RecentsView::rowAt(const QPoint& pos) const {
  const int row = pos.y() / kRowHeight;
  // y = 85 gives row 85 / 40 = 2. The sign of y is tested itself, because -5 / 40 truncates to 0
  // and would pass for the first row.
  return pos.y() >= 0 && row < model_->rowCount() ? row : -1;
}

void RecentsView::paintEvent(QPaintEvent* event) {
  const AppPalette palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QFont font = TextStyle{.size = 14}.font();
  const QFontMetricsF fm(font);
  p.setFont(font);
  // Only the rows the exposed area touches: a long history costs what fits on screen.
  const QRect exposed = event->rect();
  // An exposed strip from y = 100 to 199 paints rows 2 to 4. With no conversations last is -1 and
  // the loop does not run.
  const int first = qMax(0, exposed.top() / kRowHeight);
  const int last = qMin(model_->rowCount() - 1, exposed.bottom() / kRowHeight);
  lastPainted_ = 0;
  for (int row = first; row <= last; ++row) {
    ++lastPainted_;
    const Conversation& c = model_->at(row);
    const QRectF box = rowRect(row);
    const bool selected = isConversationPath(path_, c.id);
    const QPainterPath shape = roundedPath(box, kRowRadius);
    if (selected) p.fillPath(shape, palette.secondary);
    if (hoveredRow_ == row || pressedRow_ == row)
      p.fillPath(shape, ColorFade::fade(palette.ink, pressedRow_ == row ? 0.12 : 0.08));
    const bool dot = c.status != ConversationStatus::idle;
    // The dot's space is taken off before eliding, so a long title does not push it out: a
    // 240-wide row leaves 216 for the title, or 202 with a dot.
    const qreal room = box.width() - 2 * kPaddingH - (dot ? kDot + kDotGap : 0);
    const QString title = fm.elidedText(c.displayTitle(), Qt::ElideRight, room);
    // Centres the text's height on the row: with ascent 13 and descent 3 the baseline lies 5 below
    // the middle, leaving 8 on either side.
    const qreal baseline = box.center().y() + (fm.ascent() - fm.descent()) / 2;
    p.setPen(selected ? palette.ink : palette.muted);
    p.drawText(QPointF(box.left() + kPaddingH, baseline), title);
    if (dot) {
      // Waiting is the warm accent as a mark: the light theme's pale peach vanished on the page.
      const QColor color =
          c.status == ConversationStatus::waiting ? terracottaMark(palette) : palette.ink;
      const qreal x = box.left() + kPaddingH + fm.horizontalAdvance(title) + kDotGap;
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QRectF(x, box.center().y() - kDot / 2, kDot, kDot));
    }
  }
}

void RecentsView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const int row = rowAt(event->position().toPoint());
  if (row < 0) return;
  pressedRow_ = row;
  longPressed_ = false;
  longPress_ = clockOf(this)->singleShot(kLongPress, [this, row] {
    longPressed_ = true;
    pressedRow_.reset();
    update();
    if (onLongPress_ && row < model_->rowCount()) onLongPress_(model_->at(row));
  });
  update();
}

void RecentsView::mouseReleaseEvent(QMouseEvent* event) {
  longPress_.cancel();
  const std::optional<int> pressed = std::exchange(pressedRow_, std::nullopt);
  update();
  // After a long press the release must not open the conversation as well; releasing on a
  // different row opens nothing either.
  if (longPressed_ || !pressed || event->button() != Qt::LeftButton) return;
  if (rowAt(event->position().toPoint()) != *pressed) return;
  if (onOpen_) onOpen_(model_->at(*pressed).id);
}

void RecentsView::contextMenuEvent(QContextMenuEvent* event) {
  const int row = rowAt(event->pos());
  if (row >= 0 && onLongPress_) onLongPress_(model_->at(row));
}

void RecentsView::mouseMoveEvent(QMouseEvent* event) {
  const int row = rowAt(event->position().toPoint());
  const std::optional<int> hovered = row >= 0 ? std::optional<int>(row) : std::nullopt;
  // Moves within one row repaint nothing.
  if (hovered != hoveredRow_) {
    hoveredRow_ = hovered;
    setCursor(hovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }
}

void RecentsView::leaveEvent(QEvent*) {
  hoveredRow_.reset();
  update();
}
