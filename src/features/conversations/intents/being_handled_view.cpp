/*
 * Fills a scrolling column with what waits for the user and what has been done, from a
 * conversation, its messages and the ids being resolved. render() and setLiveCard() store their
 * input and then run rebuild(), which empties the column and fills it in a fixed order: live card,
 * pending cards, step log, or one line of text when there is none of these. Views of pending cards
 * survive a rebuild through a map keyed by message id. The log paints its rows itself, and its
 * measuring and painting share one cached line layout, so both agree on every row's height.
 */
#include "features/conversations/intents/being_handled_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>
#include <set>

#include "core/design/app_palette.h"
#include "core/design/bits.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/design/page_margin.h"
#include "core/design/shadows.h"
#include "core/design/styled_text.h"
#include "core/design/text_style.h"
#include "core/utils/time_format.h"
#include "records/step_narration.h"

QList<Message> pendingCards(const QList<Message>& messages) {
  QList<Message> out;
  // Thread order is kept. The card itself is tested before its status is read, so a message with
  // the card role but no card is passed over.
  for (const Message& m : messages)
    if (m.role == MessageRole::card && m.card && m.card->status == CardStatus::pending) out << m;
  return out;
}

QString nothingHandledText(const std::optional<Conversation>& conversation) {
  // Open requests count as a start whatever the status: with needsYou at 2 and a status other than
  // working, the text is still the "getting started" one.
  if (conversation &&
      (conversation->status == ConversationStatus::working || conversation->needsYou > 0))
    return QStringLiteral("Brivo is getting started…");
  return QStringLiteral("Nothing being handled right now.");
}

// ---------------------------------------------------------------------------------------------

namespace {

constexpr int kSide = kPageMargin;
constexpr int kLogRadius = 20;
constexpr QMargins kLogPadding{14, 10, 14, 10};
constexpr int kLogGap = 10;  // between the step and its time
constexpr int kLogMaxLines = 3;
const TextStyle kLogText{.size = 14};
const TextStyle kLogTime{.size = 12};

// The text broken into lines at a width; the last kept line ends in an ellipsis when more
// followed.
QStringList wrapped(const QString& text, const QFont& font, qreal width, int maxLines) {
  QStringList out;
  QTextLayout layout(text, font);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // The width has to be set before the line's start and length are read, because it decides how
    // much text the line takes.
    line.setLineWidth(width);
    // With maxLines 3, two finished lines are in the list when the third is created. That one
    // takes all the remaining text, its line breaks turned into spaces, and is cut with an
    // ellipsis only if it is too long for the width.
    if (out.size() == maxLines - 1) {
      const QString rest = text.mid(line.textStart()).simplified();
      out << QFontMetrics(font).elidedText(rest, Qt::ElideRight, int(width));
      break;
    }
    out << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return out;
}

}  // namespace

ActivityLog::ActivityLog(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("being-handled-log"));
  setAttribute(Qt::WA_TranslucentBackground);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  installBoxShadows(
      this, [this] { return AppPalette::of(this).shadowSmall; },
      []() -> qreal { return kLogRadius; });
}

void ActivityLog::setRows(QList<Row> rows) {
  if (rows == rows_) return;
  rows_ = std::move(rows);
  // No real width equals -1, so the next laidOut() measures again even if the width has not
  // changed. The height depends on the rows too, hence updateGeometry() after it.
  laidWidth_ = -1;
  updateGeometry();
  update();
}

// Holds the layout of one width at a time: asking for another width, as sizeHint() does with 360,
// replaces it. The returned reference therefore shows the latest width asked for. Entry i belongs
// to rows_[i], which paintEvent() relies on.
const std::vector<ActivityLog::Laid>& ActivityLog::laidOut(int width) const {
  if (width == laidWidth_) return laid_;
  laidWidth_ = width;
  laid_.clear();
  laid_.reserve(rows_.size());
  const QFont text = kLogText.font();
  const QFont time = kLogTime.font();
  const qreal lineHeight = QFontMetricsF(text).lineSpacing();
  for (const Row& row : rows_) {
    const qreal timeWidth = QFontMetricsF(time).horizontalAdvance(row.at);
    // At width 360 with a time 30 wide, the step gets 360 - 14 - 14 - 30 - 10 = 292. The floor of
    // 40 keeps the line width positive in a very narrow widget.
    const qreal room =
        std::max<qreal>(40, width - kLogPadding.left() - kLogPadding.right() - timeWidth - kLogGap);
    Laid laid;
    laid.lines = wrapped(row.text, text, room, kLogMaxLines);
    laid.height = std::max<qreal>(1, laid.lines.size()) * lineHeight + kLogPadding.top() +
                  kLogPadding.bottom();
    laid_.push_back(std::move(laid));
  }
  return laid_;
}

QStringList ActivityLog::linesOf(int row) const {
  const auto& laid = laidOut(width());
  return row >= 0 && row < int(laid.size()) ? laid[row].lines : QStringList();
}

int ActivityLog::heightForWidth(int width) const {
  qreal total = 0;
  // Each row is counted with a divider and the last one is taken off again: rows of 37 and 54 give
  // 38 + 55 - 1 = 92. Without rows the total would be -1, so it is held at 0.
  for (const Laid& laid : laidOut(width)) total += laid.height + 1;  // and its divider
  return int(std::ceil(std::max<qreal>(0, total - 1)));
}

QSize ActivityLog::sizeHint() const { return {360, heightForWidth(360)}; }

void ActivityLog::changeEvent(QEvent* event) {
  // The cached lines and heights were measured with the fonts, so they no longer hold after a font
  // change.
  if (event->type() == QEvent::FontChange) laidWidth_ = -1;
  QWidget::changeEvent(event);
}

void ActivityLog::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette pal = AppPalette::of(this);
  const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kLogRadius);
  p.fillPath(shape, pal.card);
  p.setPen(QPen(pal.hairline, 1));
  p.drawPath(shape);
  const QFont text = kLogText.font();
  const QFont time = kLogTime.font();
  const QFontMetricsF textMetrics(text);
  const QFontMetricsF timeMetrics(time);
  const QRect exposed = event->rect();
  const auto& laid = laidOut(width());
  qreal y = 0;
  // Rows below the exposed area end the loop. Rows above it are not drawn, but their height still
  // has to be added to y to place the ones that follow.
  for (qsizetype i = 0; i < rows_.size() && y < exposed.bottom() + 1; ++i) {
    const qreal h = laid[i].height;
    if (i > 0) {
      p.setPen(QPen(pal.hairline, 1));
      // Runs through the one-pixel gap between rows: after a first row of 37, y is 38 and the line
      // is centred at 37.5.
      p.drawLine(QPointF(0, y - 0.5), QPointF(width(), y - 0.5));
    }
    if (y + h >= exposed.top()) {
      const qreal timeWidth = timeMetrics.horizontalAdvance(rows_[i].at);
      p.setFont(time);
      p.setPen(pal.muted);
      p.drawText(QPointF(width() - kLogPadding.right() - timeWidth,
                         y + kLogPadding.top() + timeMetrics.ascent()),
                 rows_[i].at);
      p.setFont(text);
      p.setPen(pal.ink);
      // drawText() with a point takes the baseline, not the top, so the ascent is added.
      qreal baseline = y + kLogPadding.top() + textMetrics.ascent();
      for (const QString& line : laid[i].lines) {
        p.drawText(QPointF(kLogPadding.left(), baseline), line);
        baseline += textMetrics.lineSpacing();
      }
    }
    y += h + 1;
  }
}

// ---------------------------------------------------------------------------------------------

BeingHandledView::BeingHandledView(std::shared_ptr<ThreadRowWidgets> cards, QWidget* parent)
    : QWidget(parent), cards_(std::move(cards)) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("being-handled-list"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  content_ = new QWidget;
  content_->setAttribute(Qt::WA_TranslucentBackground);
  column_ = new QVBoxLayout(content_);
  column_->setContentsMargins(kSide, 12, kSide, 12);
  column_->setSpacing(10);
  scroll->setWidget(content_);
  // The scroll area fills what it holds; the page's own colour shows through instead.
  content_->setAutoFillBackground(false);
  // Must exist before rebuild() runs, which uses it unconditionally. It stays hidden until there
  // are rows.
  log_ = new ActivityLog(content_);
  log_->hide();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  rebuild();
}

BeingHandledView::~BeingHandledView() = default;

void BeingHandledView::render(const std::optional<Conversation>& conversation,
                              const QList<Message>& messages, const QSet<QString>& resolving) {
  conversation_ = conversation;
  messages_ = messages;
  resolving_ = resolving;
  rebuild();
}

void BeingHandledView::setLiveCard(QWidget* liveCard) {
  if (liveCard == liveCard_) return;
  // The old card is hidden, not deleted, and stays a child of content_. It has to leave the column
  // before liveCard_ changes: rebuild() would no longer know it as kept and would delete it.
  if (liveCard_) {
    column_->removeWidget(liveCard_);
    liveCard_->hide();
  }
  liveCard_ = liveCard;
  rebuild();
}

QWidget* BeingHandledView::cardView(const QString& messageId) const {
  const auto it = cardViews_.find(messageId);
  return it == cardViews_.end() ? nullptr : it->second.data();
}

void BeingHandledView::rebuild() {
  // Taken out of the column first: the card views and the live card are kept, the rest goes.
  std::set<QWidget*> kept{log_};
  if (liveCard_) kept.insert(liveCard_);
  for (const auto& [id, view] : cardViews_)
    if (view) kept.insert(view);
  // takeAt() hands over the layout item, which is deleted here; that does not delete its widget.
  // Discarded widgets are hidden at once because deleteLater() waits for the event loop.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget(); w && !kept.count(w)) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  if (liveCard_) {
    // A widget is hidden when its parent changes, so it is shown again after it joins the column.
    liveCard_->setParent(content_);
    column_->addWidget(liveCard_);
    liveCard_->show();
  }
  const QList<Message> pending = pendingCards(messages_);
  // Collects the views still in use and replaces cardViews_ at the end, so the old map can be
  // compared with it first.
  std::map<QString, QPointer<QWidget>> views;
  if (!pending.isEmpty()) {
    column_->addWidget(new SectionCaps(QStringLiteral("Needs you")));
    for (const Message& m : pending) {
      const ThreadRow row{.kind = ThreadRow::Kind::card,
                          .key = m.id,
                          .message = m,
                          .busy = resolving_.contains(m.id)};
      QWidget* view = cardView(m.id);
      if (view)
        cards_->update(view, row);
      else if (cards_)
        view = cards_->make(row, content_);
      // Without a card view the title stands in, or the message text if there is no title. This
      // label is not entered in views, so each rebuild makes it anew.
      if (!view)
        view = new StyledText(m.card && !m.card->title.isEmpty() ? m.card->title : m.text,
                              TextStyle{.size = 15, .weight = 500});
      else
        views[m.id] = view;
      column_->addWidget(view);
      view->show();
    }
  }
  // A card that no longer waits loses its view.
  for (auto& [id, view] : cardViews_)
    if (view && !views.count(id)) {
      // It was spared by the loop that emptied the column, so it is still a child of content_ and
      // would stay on screen outside the layout.
      view->hide();
      view->deleteLater();
    }
  cardViews_ = std::move(views);

  QList<ActivityLog::Row> rows;
  const std::shared_ptr<Clock> clock = clockOf(this);
  // Walks from the end of the thread to put the newest step first.
  for (qsizetype i = messages_.size() - 1; i >= 0; --i) {
    const Message& m = messages_[i];
    if (m.role != MessageRole::activity) continue;
    rows << ActivityLog::Row{narrateActivity(m.text, m.title).text,
                             clockLabel(m.createdAt, *clock)};
  }
  log_->setRows(rows);
  log_->setVisible(!rows.isEmpty());
  if (!rows.isEmpty()) {
    column_->addWidget(new SectionCaps(QStringLiteral("What Brivo did")));
    column_->addWidget(log_);
  }
  if (!liveCard_ && pending.isEmpty() && rows.isEmpty()) {
    auto* line = new StyledText(nothingHandledText(conversation_), TextStyle{.size = 15},
                                [](const AppPalette& p) { return p.muted; });
    line->setObjectName(QStringLiteral("being-handled-empty"));
    line->setAlignment(Qt::AlignHCenter);
    column_->addSpacing(40);
    column_->addWidget(line);
  }
  column_->addStretch(1);
}

QStringList BeingHandledView::texts() const {
  QStringList out;
  // Visibility is asked relative to content_, so this also works while the window is not shown.
  // The labels come in child order, which need not be their order on the page; the log paints its
  // own text and is added last.
  for (StyledText* t : content_->findChildren<StyledText*>())
    if (t->isVisibleTo(content_) && !t->text().isEmpty()) out << t->text();
  if (log_->isVisibleTo(content_))
    for (const ActivityLog::Row& row : log_->rows()) out << row.text << row.at;
  return out;
}
