// The rows of a group thread: every message under its sender's name, links as chips.
#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <cmath>

#include "core/text/readable_text.h"
#include "core/utils/time_format.h"
#include "core/widgets/brivo_loader.h"
#include "features/calls/domain/call_outcome.h"
#include "features/conversations/domain/conversation_labels.h"
#include "features/conversations/thread/row_builder.h"
#include "features/media/presentation/widgets/media_thumbnails.h"
#include "records/step_narration.h"

// Stacks name, bubble, media, link chips and retry line in that order, each starting from the y_
// the one before it left, so moving a step moves its place in the row.
void RowBuilder::groupMessage(const Message& m) {
  using row_parts::fontOf;
  using row_parts::kGroupTile;
  using row_parts::kMediaGap;
  using row_parts::plainDocument;
  // Notes and activity belong to no sender: they return before the name row, as muted text across
  // the full width.
  if (m.role == MessageRole::system || m.role == MessageRole::activity) {
    const QString text = m.role == MessageRole::system
                             ? readableText(m.text, style_.clock.get()).trimmed()
                             : narrateActivity(m.text, m.title).text;
    if (text.isEmpty()) return;
    auto doc = plainDocument(text, fontOf(13), width_);
    addText(doc, QPointF(0, 0), p().muted, true);
    y_ = doc->size().height();
    return;
  }
  // Only the assistant's text is read as markdown; the user's words are shown as typed.
  const QString markdown =
      m.role == MessageRole::assistant ? readableMarkdown(m.text, style_.clock.get()) : QString();
  // Has to come before nameRow(), or an empty reply would leave a name with nothing under it.
  if (m.role == MessageRole::assistant && markdown.trimmed().isEmpty() && m.media.isEmpty()) return;
  nameRow(m.role == MessageRole::user ? QStringLiteral("You") : QStringLiteral("Brivo"),
          groupStatus(m));
  // Media sent without words need no empty bubble over them.
  const bool bubble =
      (m.role == MessageRole::user && (m.delivery == Delivery::transcribing ||
                                       !m.text.trimmed().isEmpty() || m.media.isEmpty())) ||
      (m.role == MessageRole::assistant && !markdown.trimmed().isEmpty());
  if (bubble) groupBubble(m, markdown);
  if (!m.media.isEmpty()) {
    // Only a bubble needs this gap; straight under the name, the name row's own spacing serves.
    if (bubble) y_ += kMediaGap;
    // Only the assistant's documents go apart as file cards.
    media(m.media, QRectF(0, 0, width_, 0), kGroupTile, Qt::AlignLeft,
          m.role == MessageRole::assistant);
  }
  // Links are looked for in the message's raw text, not in the markdown made for display.
  if (m.role != MessageRole::card) linkChips(m.text);
  if (m.delivery == Delivery::failed) retry(true);
}

// Any state other than delivered or failed, transcribing included, reads as sending. A delivered
// message without a clock gets an empty status, which nameRow() still lays out.
QString RowBuilder::groupStatus(const Message& m) const {
  if (m.delivery == Delivery::delivered)
    return style_.clock ? clockLabel(m.createdAt, *style_.clock) : QString();
  if (m.delivery == Delivery::failed) return QString::fromUtf8(kNotSentText);
  return QString::fromUtf8(kSendingText);
}

void RowBuilder::nameRow(const QString& name, const QString& status) {
  using row_parts::fontOf;
  using row_parts::idealWidth;
  using row_parts::kSmallSize;
  using row_parts::plainDocument;
  const QFont font = fontOf(kSmallSize, 600);
  // The status is measured first and the name gets what is left, less a gap of 8: in a row of 360
  // a status 50 wide leaves 302 for the name.
  auto right = plainDocument(status, fontOf(kSmallSize), width_);
  right->setTextWidth(idealWidth(*right) + 1);
  auto left = plainDocument(name.toUpper(), font, width_ - right->size().width() - 8);
  addText(left, QPointF(0, y_), p().ink);
  addText(right, QPointF(width_ - right->size().width(), y_), p().muted);
  // The taller of the two counts, as a long name may wrap, and 4 more keeps the content below
  // clear.
  y_ += std::max(left->size().height(), right->size().height()) + 4;
}

// The bubble always spans the row, so only its height depends on the text. That height is kept in
// content, used once for the fill and once for y_.
void RowBuilder::groupBubble(const Message& m, const QString& markdown) {
  using row_parts::fontOf;
  using row_parts::kBodySize;
  using row_parts::kBubblePadding;
  using row_parts::kSendingOpacity;
  using row_parts::plainDocument;
  if (m.delivery == Delivery::sending || m.delivery == Delivery::transcribing)
    layout_->opacity_ = kSendingOpacity;
  const qreal inner = width_ - kBubblePadding.left() - kBubblePadding.right();
  const qreal top = y_;
  const QPointF inside(kBubblePadding.left(), top + kBubblePadding.top());
  // The height of the microphone and the loader, which stands while transcribing; the text
  // branches replace it with their document's height.
  qreal content = 20;
  const bool mine = m.role == MessageRole::user;
  if (m.delivery == Delivery::transcribing) {
    add({.kind = RowLayout::Piece::Kind::icon,
         .rect = QRectF(inside, QSizeF(16, 20)),
         .color = p().muted,
         .icon = BrivoIcon::mic});
    add({.kind = RowLayout::Piece::Kind::loader,
         .rect = QRectF(inside + QPointF(22, 0), QSizeF(26, 20)),
         .color = p().muted});
  } else if (mine) {
    auto doc = plainDocument(m.text, fontOf(kBodySize), inner);
    content = doc->size().height();
    bubbleFill(top, content);
    addText(doc, inside, p().ink, true);
  } else {
    auto doc = markdownDoc(markdown, inner);
    // Owns nothing: the piece that addText() adds keeps the document alive.
    layout_->markdown_ = doc.get();
    content = doc->size().height();
    bubbleFill(top, content);
    addText(doc, inside, p().ink, true);
  }
  // The fill may come after the icon and loader because bubbleFill() puts it in front of them in
  // the list.
  if (m.delivery == Delivery::transcribing) bubbleFill(top, content);
  // Counted from top with the same padding as the fill, since bubbleFill() does not move y_.
  y_ = top + content + kBubblePadding.top() + kBubblePadding.bottom();
}

void RowBuilder::bubbleFill(qreal top, qreal content) {
  const QRectF box(0, top, width_,
                   content + row_parts::kBubblePadding.top() + row_parts::kBubblePadding.bottom());
  // Inserting at the front shifts every piece already added, so an index into pieces_ taken before
  // this call no longer fits. The name row then paints after the fill, but lies above it.
  layout_->pieces_.insert(
      layout_->pieces_.begin(),
      {.kind = RowLayout::Piece::Kind::fill, .rect = box, .color = p().card, .radius = 16});
}

// Sets the chips from left to right and starts a new line when one does not fit. Text without
// links returns early, so y_ gains no empty space.
void RowBuilder::linkChips(const QString& text) {
  const QList<QUrl> links = linksIn(text);
  if (links.isEmpty()) return;
  const QFont font = row_parts::fontOf(13);
  const QFontMetricsF metrics(font);
  constexpr qreal chipHeight = 28;
  constexpr qreal gap = 6;
  qreal x = 0;
  qreal y = y_ + 8;
  for (const QUrl& link : links) {
    // What the widest chip leaves for its label after 12 of padding, the icon's 16, a gap of 6 and
    // 12 more of padding.
    const qreal room = kLinkChipMaxWidth - 12 - 16 - 6 - 12;
    const QString label = metrics.elidedText(linkLabel(link), Qt::ElideRight, room);
    // A label 80 wide makes a chip of 127, unless the limit is lower; the extra 1 covers rounding.
    const qreal width =
        std::min(kLinkChipMaxWidth, 12 + 16 + 6 + metrics.horizontalAdvance(label) + 12 + 1);
    // The test on x lets a chip wider than the row stay first on its line instead of leaving an
    // empty line above it. In a row of 300, chips of 127 start at 0 and 133, and a third would end
    // at 393, so it goes 34 lower.
    if (x > 0 && x + width > width_) {
      x = 0;
      y += chipHeight + gap;
    }
    const QRectF chip(x, y, width, chipHeight);
    add({.kind = RowLayout::Piece::Kind::fill,
         .rect = chip,
         .color = p().secondary,
         .radius = chipHeight / 2});
    add({.kind = RowLayout::Piece::Kind::icon,
         .rect = QRectF(chip.left() + 12, chip.top() + 6, 16, 16),
         .color = p().muted,
         .icon = BrivoIcon::link});
    // The label is already cut to room; the 4 to spare keeps it from wrapping.
    auto doc = row_parts::plainDocument(label, font, room + 4);
    addText(doc, QPointF(chip.left() + 34, chip.top() + (chipHeight - doc->size().height()) / 2),
            p().ink);
    // The tap carries the whole address, not the shortened label.
    layout_->hits_.push_back({chip, {RowHit::Kind::link, link.toString()}});
    x += width + gap;
  }
  // y is the top of the last line of chips, so one chip's height gives the bottom of them all.
  y_ = y + chipHeight;
}
