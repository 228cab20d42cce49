/*
 * Turns one thread row into a RowLayout: positioned pieces to paint, hit areas, an optional media
 * block and a height, all worked out for one fixed row width. build() picks a method by the row's
 * kind, and that method appends pieces and moves y_, the bottom edge of what is laid out so far.
 * Trailing parts such as the time or the retry line place themselves from y_, so the content above
 * them must have set it first. Text is measured in QTextDocuments, which the layout then shares
 * for painting and selection.
 */
#include "features/conversations/thread/row_builder.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <cmath>

#include "core/text/bounded_markdown.h"
#include "core/text/readable_text.h"
#include "core/utils/time_format.h"
#include "core/widgets/brivo_loader.h"
#include "features/conversations/domain/conversation_labels.h"
#include "features/media/presentation/widgets/media_thumbnails.h"
#include "records/step_narration.h"

namespace row_parts {

QFont fontOf(qreal size, int weight) { return TextStyle{.size = size, .weight = weight}.font(); }

// The width is both where lines wrap and the box the alignment works in. Callers that want a box
// as narrow as its text call setTextWidth() again with idealWidth() plus 1.
std::shared_ptr<QTextDocument> plainDocument(const QString& text, const QFont& font, qreal width,
                                             Qt::Alignment align) {
  auto doc = std::make_shared<QTextDocument>();
  doc->setUndoRedoEnabled(false);
  doc->setDocumentMargin(0);
  doc->setDefaultFont(font);
  // defaultTextOption() returns a copy, so the changes take effect through the
  // setDefaultTextOption() call below.
  QTextOption option = doc->defaultTextOption();
  option.setAlignment(align);
  option.setWrapMode(wrapModeFor(text));
  doc->setDefaultTextOption(option);
  doc->setPlainText(text);
  doc->setTextWidth(width);
  return doc;
}

// Breaks the text itself and joins the lines with line breaks, since a QTextDocument cannot elide.
// With maxLines 2 the first line is kept as it wrapped, and everything from the second line's
// start is elided into one line. maxLines must be at least 1: with 0 the test for the last line
// never matches and no line is cut.
QString elidedLines(const QString& text, const QFont& font, qreal width, int maxLines) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // The width decides where the line ends, so it has to be set before textLength() is read.
    line.setLineWidth(width);
    if (lines.size() == maxLines - 1) {
      // Line breaks left in the rest become spaces here, so the elided text stays a single line.
      const QString rest = text.mid(line.textStart()).simplified();
      lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines.join(QLatin1Char('\n'));
}

// Rounded up because callers feed it back as a text width, with 1 added: 83.2 becomes 84, then 85,
// so text that fitted does not wrap again over a lost fraction.
qreal idealWidth(const QTextDocument& doc) { return std::ceil(doc.idealWidth()); }

}  // namespace row_parts

std::unique_ptr<RowLayout> RowBuilder::build(const ThreadRow& row) {
  switch (row.kind) {
    case ThreadRow::Kind::loadOlder:
      loadOlder(row.loadingOlder);
      break;
    case ThreadRow::Kind::status:
      // Without a conversation the status row stays empty, at height 0.
      if (row.conversation) thinking(*row.conversation);
      break;
    case ThreadRow::Kind::message:
      // The group layout is not told about streaming: there a growing reply is built whole each
      // time, without the closed-block cache.
      if (style_.layout == ThreadLayout::group)
        groupMessage(row.message);
      else
        message(row.message, row.streaming);
      break;
    case ThreadRow::Kind::card:
      // In a group every message stands under its name, the cards too.
      if (style_.layout == ThreadLayout::group) {
        nameRow(QStringLiteral("Brivo"), groupStatus(row.message));
        // Whole pixels, so the row's height is the name row's and the card's exactly.
        y_ = std::ceil(y_);
        // Tells where below the name row the card starts, so it must be read from y_ before the
        // card's own height is added. A name row ending at 18.4 gives 19, and a card of 120 then
        // makes the row 139 high.
        layout_->hostedTop_ = y_;
      }
      // Its widget draws the card over the row; the row only keeps the room.
      if (style_.hostedHeight) y_ += style_.hostedHeight(row, width_);
      break;
    case ThreadRow::Kind::steps:
      // Its widget draws it over the row; the row only keeps the room.
      if (style_.hostedHeight) y_ = style_.hostedHeight(row, width_);
      break;
    case ThreadRow::Kind::liveTask:
    case ThreadRow::Kind::callResult:
    case ThreadRow::Kind::liveCall:
      // A widget laid over the row draws it (the live task card, a call's result card, the
      // running call); the row keeps its room.
      if (style_.hostedHeight) y_ = style_.hostedHeight(row, width_);
      break;
  }
  // Rounded up so a fractional text height, say 41.3, gets 42 pixels instead of losing its last
  // one.
  layout_->height_ = std::ceil(y_);
  // This leaves layout_ null, so a builder can build one row and no more.
  return std::move(layout_);
}

// The rectangle comes from the document's current size, so its final text width must be set before
// this call. The layout keeps a single selectable text: a later selectable one replaces the
// earlier.
void RowBuilder::addText(std::shared_ptr<QTextDocument> doc, const QPointF& at, const QColor& color,
                         bool selectable) {
  // A row is painted on every frame it is in view: its text keeps its shaped glyphs instead of
  // shaping them again at each paint.
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
    block.layout()->setCacheEnabled(true);
  const QRectF rect(at, doc->size());
  if (selectable) {
    layout_->selectable_ = doc;
    layout_->selectableRect_ = rect;
  }
  // The document is moved last, after selectable_ has taken its own share of it and its size has
  // been read.
  add({.kind = RowLayout::Piece::Kind::text, .rect = rect, .color = color, .doc = std::move(doc)});
}

void RowBuilder::message(const Message& m, bool streaming) {
  switch (m.role) {
    case MessageRole::user:
      userBubble(m);
      return;
    case MessageRole::assistant:
      if (streaming && style_.streaming)
        streamingText(m);
      else
        assistantText(m);
      return;
    case MessageRole::activity:
      activityLine(m);
      return;
    case MessageRole::system:
      systemNote(m);
      return;
    case MessageRole::card:
      // Drawn by the card views, which sit over the list while their row is in view.
      return;
  }
}

// Works from the row's right edge: the content is measured first, then the box is placed so that
// it ends at width_.
void RowBuilder::userBubble(const Message& m) {
  using row_parts::fontOf;
  using row_parts::idealWidth;
  using row_parts::kBodySize;
  using row_parts::kBubblePadding;
  using row_parts::kBubbleRadius;
  using row_parts::kChatTile;
  using row_parts::kMediaGap;
  using row_parts::kSendingOpacity;
  using row_parts::kUserShare;
  using row_parts::plainDocument;
  // The share is taken of the window, then held to the row. In a window 400 wide it is 312, which
  // leaves 284 for text after 14 of padding on each side.
  const qreal maxWidth = std::min(width_, kUserShare * style_.windowWidth);
  const qreal inner = maxWidth - kBubblePadding.left() - kBubblePadding.right();
  if (m.delivery == Delivery::sending || m.delivery == Delivery::transcribing)
    layout_->opacity_ = kSendingOpacity;
  // The pictures and files sent with it sit above the bubble, at the row's end.
  if (!m.media.isEmpty())
    media(m.media, QRectF(width_ - maxWidth, 0, maxWidth, 0), kChatTile, Qt::AlignRight, false);
  // Media sent without words need no empty bubble under them.
  const bool bubble =
      m.delivery == Delivery::transcribing || !m.text.trimmed().isEmpty() || m.media.isEmpty();
  // A picture sent without words ends here, with just its time or retry line below. A message with
  // neither words nor media still gets a bubble.
  if (!bubble) {
    sentOrRetry(m);
    return;
  }
  // y_ is above 0 here only if media was laid out first, so a bubble alone starts at the top
  // without a gap.
  if (y_ > 0) y_ += kMediaGap;
  QSizeF content;
  std::shared_ptr<QTextDocument> doc;
  if (m.delivery == Delivery::transcribing) {
    // Room for the microphone (16), a gap (6) and the loader (26); the loader's offset of 22 below
    // is the first two together and has to change with them.
    content = QSizeF(16 + 6 + 26, 20);
  } else {
    doc = plainDocument(m.text, fontOf(kBodySize), inner);
    // Shrinks the bubble to its text, with inner as the limit. Text 90 wide gets 91, which makes a
    // bubble of 119 with its padding.
    doc->setTextWidth(std::min(inner, idealWidth(*doc) + 1));
    content = doc->size();
  }
  const QSizeF size(content.width() + kBubblePadding.left() + kBubblePadding.right(),
                    content.height() + kBubblePadding.top() + kBubblePadding.bottom());
  const QRectF box(width_ - size.width(), y_, size.width(), size.height());
  add({.kind = RowLayout::Piece::Kind::fill,
       .rect = box,
       .color = p().userBubble,
       .radius = kBubbleRadius});
  const QPointF inside = box.topLeft() + QPointF(kBubblePadding.left(), kBubblePadding.top());
  if (doc) {
    // The bubble is the primary colour: its text is the colour drawn on it.
    addText(doc, inside, p().onPrimary, true);
  } else {
    // No document was made, which happens only while the message is transcribing.
    add({.kind = RowLayout::Piece::Kind::icon,
         .rect = QRectF(inside, QSizeF(16, 20)),
         .color = p().onPrimary,
         .icon = BrivoIcon::mic});
    add({.kind = RowLayout::Piece::Kind::loader,
         .rect = QRectF(inside + QPointF(22, 0), QSizeF(26, 20)),
         .color = p().onPrimary});
  }
  // Has to be set before sentOrRetry(), which places its line under y_.
  y_ = box.bottom();
  sentOrRetry(m);
}

// The other delivery states add nothing, so a message still being sent has no line below it.
void RowBuilder::sentOrRetry(const Message& m) {
  if (m.delivery == Delivery::delivered) sentAt(m.createdAt, Qt::AlignRight);
  if (m.delivery == Delivery::failed) retry();
}

// Records where the media goes instead of adding pieces. The box's top counts from y_, its height
// is ignored, and a second call would replace the first block.
void RowBuilder::media(const QList<MediaRef>& refs, const QRectF& box, int tile,
                       Qt::Alignment alignment, bool documentsApart) {
  // Whole pixels, rounded down, so the height is worked out for the very width the block gets and
  // the block does not outgrow its box.
  const int width = int(std::floor(box.width()));
  const qreal height = MediaThumbnails::heightFor(refs, tile, documentsApart, width);
  layout_->media_ = MediaBlock{.rect = QRectF(box.left(), box.top() + y_, width, height),
                               .tileSize = tile,
                               .alignment = alignment,
                               .documentsApart = documentsApart};
  y_ += height;
}

void RowBuilder::assistantText(const Message& m) {
  using row_parts::fontOf;
  using row_parts::idealWidth;
  using row_parts::kAssistantShare;
  using row_parts::kBodySize;
  const QString markdown = readableMarkdown(m.text, style_.clock.get());
  // A reply without words draws its media alone, and without media nothing at all.
  if (markdown.trimmed().isEmpty() && m.media.isEmpty()) return;
  const qreal maxWidth = std::min(width_, kAssistantShare * style_.windowWidth);
  if (!markdown.trimmed().isEmpty()) {
    auto doc = std::make_shared<SafeMarkdownDocument>(markdown, fontOf(kBodySize), p());
    // Pictures go in before any measuring, since their sizes change the wrapping and the height.
    // One that imageFor has no answer for keeps its placeholder.
    for (const auto& [url, link] : doc->images())
      if (style_.imageFor)
        if (const std::optional<QImage> image = style_.imageFor(url))
          doc->setImage(url, *image, p());
    doc->setTextWidth(maxWidth);
    // The first pass wraps at the full width, the second narrows the document to its longest line:
    // with 376 allowed and 210 needed it becomes 211.
    doc->setTextWidth(std::min(maxWidth, idealWidth(*doc) + 1));
    // A plain pointer that owns nothing; the document lives as long as the piece and selectable_
    // that addText() fills with it.
    layout_->markdown_ = doc.get();
    addText(doc, QPointF(0, 0), p().ink, true);
    y_ = doc->size().height();
  }
  assistantMedia(m, maxWidth);
  sentAt(m.createdAt, Qt::AlignLeft);
}

void RowBuilder::assistantMedia(const Message& m, qreal maxWidth) {
  if (m.media.isEmpty()) return;
  // The gap separates media from text, so a reply of media alone starts at the top.
  if (y_ > 0) y_ += row_parts::kMediaGap;
  media(m.media, QRectF(0, 0, maxWidth, 0), row_parts::kChatTile, Qt::AlignLeft, true);
}

// Unlike assistantText(), leaves the document at maxWidth instead of narrowing it to its text. The
// pictures are set before that width, as they affect the layout.
std::shared_ptr<SafeMarkdownDocument> RowBuilder::markdownDoc(const QString& markdown,
                                                              qreal maxWidth) {
  auto doc = std::make_shared<SafeMarkdownDocument>(markdown,
                                                    row_parts::fontOf(row_parts::kBodySize), p());
  for (const auto& [url, link] : doc->images())
    if (style_.imageFor)
      if (const std::optional<QImage> image = style_.imageFor(url)) doc->setImage(url, *image, p());
  doc->setTextWidth(maxWidth);
  return doc;
}

// Splits the reply at closedMarkdownEnd() into a closed part and an open tail, each its own
// document, stacked. "Hello", a blank line and "World" is cut at 7: "World" is read again on each
// build, "Hello" only when the cache no longer matches.
void RowBuilder::streamingText(const Message& m) {
  const qreal maxWidth = std::min(width_, row_parts::kAssistantShare * style_.windowWidth);
  const qsizetype cut = closedMarkdownEnd(m.text);
  const QString closedSource = m.text.left(cut);
  StreamingMarkdown& cache = *style_.streaming;
  std::shared_ptr<SafeMarkdownDocument> closed;
  if (cut > 0) {
    // Everything the closed document was made from is compared, so a new message, a newly closed
    // block, a resize or a theme change makes it afresh.
    if (cache.key != m.id || cache.closedSource != closedSource || cache.width != maxWidth ||
        cache.palette != p()) {
      const QString markdown = readableMarkdown(closedSource, style_.clock.get());
      // A closed part without visible words is stored as a null document, so that outcome is not
      // worked out again either.
      cache = {m.id, closedSource, maxWidth, p(),
               markdown.trimmed().isEmpty() ? nullptr : markdownDoc(markdown, maxWidth)};
    }
    // The cache and the layouts built from it share this one document, so changing its width or
    // text here would also change layouts made earlier.
    closed = cache.doc;
  }
  qreal y = 0;
  if (closed) {
    layout_->markdown_ = closed.get();
    addText(closed, QPointF(0, 0), p().ink, true);
    y = closed->size().height();
  }
  const QString open = readableMarkdown(m.text.mid(cut), style_.clock.get());
  if (!open.trimmed().isEmpty()) {
    auto doc = markdownDoc(open, maxWidth);
    // The space a paragraph keeps below it, as one document would leave between its blocks.
    if (closed) y += QFontMetricsF(row_parts::fontOf(row_parts::kBodySize)).lineSpacing() / 2;
    // markdown_ and the selection go to the closed part once there is one, and to the tail only
    // while it stands alone, as a row holds a single selectable text.
    if (!closed) layout_->markdown_ = doc.get();
    addText(doc, QPointF(0, y), p().ink, !closed);
    y += doc->size().height();
  }
  // Nothing to show yet, so no time is drawn under an empty reply.
  if (y == 0 && m.media.isEmpty()) return;
  // Handed over only now, because the media and the time below are placed from y_.
  y_ = y;
  assistantMedia(m, maxWidth);
  sentAt(m.createdAt, Qt::AlignLeft);
}

void RowBuilder::activityLine(const Message& m) {
  const QString line = narrateActivity(m.text, m.title).text;
  if (line.isEmpty()) return;
  const QFont font = row_parts::fontOf(13);
  const qreal textX = 14;
  // The lines are cut and laid out with the same font and width; if the two differed, the cut
  // lines could wrap again and pass the limit of two.
  auto doc = row_parts::plainDocument(row_parts::elidedLines(line, font, width_ - textX, 2), font,
                                      width_ - textX);
  add({.kind = RowLayout::Piece::Kind::dot, .rect = QRectF(2, 7, 6, 6), .color = p().muted});
  addText(doc, QPointF(textX, 0), p().muted);
  y_ = doc->size().height();
}

void RowBuilder::systemNote(const Message& m) {
  const QString text = readableText(m.text, style_.clock.get()).trimmed();
  if (text.isEmpty()) return;
  const QMarginsF pad(12, 6, 12, 6);
  // The pill takes at most 85% of the row, padding included: a row of 400 leaves 316 for the text.
  const qreal maxInner = width_ * 0.85 - pad.left() - pad.right();
  auto doc = row_parts::plainDocument(text, row_parts::fontOf(13), maxInner, Qt::AlignHCenter);
  doc->setTextWidth(std::min(maxInner, row_parts::idealWidth(*doc) + 1));
  const QSizeF pill(doc->size().width() + pad.left() + pad.right(),
                    doc->size().height() + pad.top() + pad.bottom());
  const QRectF box((width_ - pill.width()) / 2, 0, pill.width(), pill.height());
  // The ends are fully round up to a radius of 16: a pill 28 high gets 14, while one of several
  // lines, 60 high, gets 16 instead of 30.
  add({.kind = RowLayout::Piece::Kind::fill,
       .rect = box,
       .color = p().secondary,
       .radius = pill.height() / 2 > 16 ? 16 : pill.height() / 2});
  addText(doc, box.topLeft() + QPointF(pad.left(), pad.top()), p().muted, true);
  y_ = box.bottom();
}

void RowBuilder::thinking(const Conversation& c) {
  const bool waiting = c.status == ConversationStatus::waiting;
  const QString activity = c.activity.value_or(QString()).trimmed();
  // An activity wins over the waiting state in the wording, though waiting still decides the
  // colour and whether the loader shows.
  const QString text = !activity.isEmpty() ? narrateStatus(activity)
                                           : (waiting ? QStringLiteral("Waiting for you")
                                                      : QStringLiteral("Brivo is thinking…"));
  const BrivoPose pose = BrivoPose::forActivity(
      activity.isEmpty() ? std::nullopt : std::optional<QString>(activity), waiting);
  constexpr qreal mascot = 36;
  add({.kind = RowLayout::Piece::Kind::mascot,
       .rect = QRectF(0, 0, mascot * brandAspect(pose.asset()), mascot),
       .pose = pose});
  qreal x = mascot * brandAspect(pose.asset()) + 10;
  // While waiting for the reader there is no loader, and the text moves into its place; otherwise
  // the loader's 22 and a gap of 8 come first.
  if (!waiting) {
    add({.kind = RowLayout::Piece::Kind::loader, .rect = QRectF(x, 8, 22, 20), .color = p().muted});
    x += 30;
  }
  const QFont font = row_parts::fontOf(14);
  auto doc =
      row_parts::plainDocument(row_parts::elidedLines(text, font, width_ - x, 2), font, width_ - x);
  // Centres short text beside the mascot: text 18 high starts at 9. Text taller than 36 starts at
  // 0, and the row grows with it.
  const qreal textY = std::max<qreal>(0, (mascot - doc->size().height()) / 2);
  addText(doc, QPointF(x, textY), waiting ? p().ink : p().muted);
  y_ = std::max(mascot, textY + doc->size().height());
}

// Both states take the same 32 pixels, so the rows below do not move when loading starts.
void RowBuilder::loadOlder(bool loading) {
  constexpr qreal height = 32;
  if (loading) {
    add({.kind = RowLayout::Piece::Kind::loader,
         .rect = QRectF(width_ / 2 - 10, (height - 20) / 2, 20, 20),
         .color = p().muted});
  } else {
    auto doc = row_parts::plainDocument(QString::fromLatin1(kLoadOlderText),
                                        row_parts::fontOf(14, 600), width_);
    // Narrowed before it is centred, because the position and the tap area are both taken from the
    // document's size.
    doc->setTextWidth(row_parts::idealWidth(*doc) + 1);
    const QPointF at((width_ - doc->size().width()) / 2, (height - doc->size().height()) / 2);
    // The tap area reaches 12 past the words at each side and 6 above and below.
    const QRectF target = QRectF(at, doc->size()).adjusted(-12, -6, 12, 6);
    addText(doc, at, p().ink);
    layout_->hits_.push_back({target, {RowHit::Kind::loadOlder, {}}});
  }
  y_ = height;
}

void RowBuilder::sentAt(const QDateTime& at, Qt::Alignment align) {
  using row_parts::fontOf;
  using row_parts::idealWidth;
  using row_parts::kSmallSize;
  using row_parts::plainDocument;
  // Without a clock there is no time line, and y_ stays as it was.
  if (!style_.clock) return;
  auto doc = plainDocument(clockLabel(at, *style_.clock), fontOf(kSmallSize), width_);
  doc->setTextWidth(idealWidth(*doc) + 1);
  // Only Qt::AlignRight is tested; any other alignment puts the time 2 pixels from the left.
  const qreal x = align == Qt::AlignRight ? width_ - doc->size().width() : 2;
  addText(doc, QPointF(x, y_ + 4), p().muted);
  y_ += 4 + doc->size().height();
}

void RowBuilder::retry(bool atStart) {
  auto doc =
      row_parts::plainDocument(QString::fromLatin1(kRetryText), row_parts::fontOf(13, 600), width_);
  doc->setTextWidth(row_parts::idealWidth(*doc) + 1);
  // The icon's 16 and a gap of 6 put the text at 22, and the line is never lower than the 20 of
  // the icon's box.
  const QSizeF size(16 + 6 + doc->size().width(), std::max<qreal>(20, doc->size().height()));
  const QRectF box(atStart ? 0 : width_ - size.width(), y_ + 6, size.width(), size.height());
  add({.kind = RowLayout::Piece::Kind::icon,
       .rect = QRectF(box.topLeft(), QSizeF(16, 20)),
       .color = p().danger,
       .icon = BrivoIcon::refresh});
  addText(doc, box.topLeft() + QPointF(22, (size.height() - doc->size().height()) / 2), p().danger);
  // The tap area covers the icon and the words, with 8 more at the sides and 4 above and below.
  layout_->hits_.push_back({box.adjusted(-8, -4, 8, 4), {RowHit::Kind::retry, {}}});
  y_ = box.bottom();
}
