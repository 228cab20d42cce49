/*
 * Turns a thread row into a list of positioned pieces (text documents, fills, icons, loaders) that
 * can be painted and tapped without a widget per row. layoutRow() runs a RowBuilder once: it picks
 * the drawing by row kind, role and thread layout, and moves y_ down as pieces are added. The
 * finished RowLayout then paints the pieces in their order and answers taps from its hit areas and
 * its Markdown links. Cards, steps and the live task are drawn by widgets, so their rows just
 * reserve a height. Markdown goes through SafeMarkdownDocument, which keeps https images alone and
 * shows a placeholder until setImage() brings the picture. estimatedRowHeight() guesses a height
 * without laying anything out.
 */
#include "features/conversations/presentation/widgets/message_row_layout.h"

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
#include "features/media/presentation/widgets/media_thumbnails.h"
#include "features/tasks/domain/step_narration.h"

namespace {

constexpr qreal kUserShare = 0.78;       // of the window's width
constexpr qreal kAssistantShare = 0.94;  // of the window's width
constexpr qreal kBodySize = 15;
constexpr qreal kSmallSize = 11.5;
constexpr qreal kBubbleRadius = 20;
constexpr QMarginsF kBubblePadding(14, 10, 14, 10);
constexpr qreal kSendingOpacity = 0.7;
// The room a kept image takes before its picture arrives, and also after a failed load, so a
// failure does not change the row's height.
constexpr QSize kPlaceholder(SafeMarkdownDocument::kMaxImage, 120);
constexpr int kChatTile = 96;
constexpr int kGroupTile = 72;
constexpr qreal kMediaGap = 6;  // between the media and the text they go with

QFont fontOf(qreal size, int weight = 400) {
  return TextStyle{.size = size, .weight = weight}.font();
}

// The document has no margin, so its size is exactly the text's box and can be used directly for
// positions. Wrapping anywhere when needed keeps a long word or address from running past the
// width.
std::shared_ptr<QTextDocument> plainDocument(const QString& text, const QFont& font, qreal width,
                                             Qt::Alignment align = Qt::AlignLeft) {
  auto doc = std::make_shared<QTextDocument>();
  doc->setUndoRedoEnabled(false);
  doc->setDocumentMargin(0);
  doc->setDefaultFont(font);
  QTextOption option = doc->defaultTextOption();
  option.setAlignment(align);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  doc->setDefaultTextOption(option);
  doc->setPlainText(text);
  doc->setTextWidth(width);
  return doc;
}

// At most maxLines lines at the width, the last cut with an ellipsis.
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
    line.setLineWidth(width);
    // On the last allowed line everything still left is taken, not just what fits, so that
    // elidedText() sees the overflow and adds the ellipsis. If the rest does fit it comes back
    // uncut. With maxLines 2 this happens once one line is stored.
    if (lines.size() == maxLines - 1) {
      const QString rest = text.mid(line.textStart()).simplified();
      lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines.join(QLatin1Char('\n'));
}

// The width the text really uses after a layout, rounded up. Callers lay out at the largest width
// first, then narrow to this plus 1; the extra pixel is slack so that the same lines still fit.
qreal idealWidth(const QTextDocument& doc) { return std::ceil(doc.idealWidth()); }

QImage photoPlaceholder(const AppPalette& palette, bool failed) {
  // Twice the pixels with a device pixel ratio of 2: the drawing below works in logical units, and
  // the picture stays sharp on dense screens.
  QImage image(kPlaceholder * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(QPointF(0, 0), QSizeF(kPlaceholder));
  p.setPen(Qt::NoPen);
  p.setBrush(palette.secondary);
  p.drawRoundedRect(box, 14, 14);
  if (failed) {
    paintIcon(p, QRectF(box.center().x() - 12, box.center().y() - 26, 24, 24),
              BrivoIcon::priorityHigh, palette.muted, 22);
    p.setPen(palette.muted);
    p.setFont(fontOf(11));
    p.drawText(QRectF(8, box.center().y() + 4, box.width() - 16, 20), Qt::AlignCenter,
               QString::fromLatin1(kCouldNotLoadPhotoText));
  } else {
    p.setPen(QPen(palette.muted, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock. This one
    // starts at the top and runs 270 degrees clockwise, leaving the upper left quarter open.
    p.drawArc(QRectF(box.center() - QPointF(9, 9), QSizeF(18, 18)), 90 * 16, -270 * 16);
  }
  return image;
}

}  // namespace

SafeMarkdownDocument::SafeMarkdownDocument(const QString& markdown, const QFont& font,
                                           const AppPalette& palette) {
  setUndoRedoEnabled(false);
  setDocumentMargin(0);
  setDefaultFont(font);
  // With MarkdownNoHTML, tags in a message are not interpreted as HTML, so Markdown is the one way
  // formatting and images get into the document.
  setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                        QTextDocument::MarkdownNoHTML));
  keepSafeImages(markdown, palette);
  style(palette);
}

// Qt calls this for a resource nobody has added. Returning nothing keeps the document from reading
// files or addresses by itself; pictures come in through addResource() alone.
QVariant SafeMarkdownDocument::loadResource(int, const QUrl&) { return {}; }

void SafeMarkdownDocument::keepSafeImages(const QString& markdown, const AppPalette& palette) {
  // An image inside a link opens the link; a later pair for the same image wins.
  static const QRegularExpression linked(QStringLiteral(R"(\[!\[[^\]]*\]\((\S+)\)\]\((\S+)\))"));
  // Taken from the source text: [![alt](image)](page) stores page under image. Neither address may
  // hold white space, so an image with a title does not match and a tap on it opens the image
  // itself.
  std::map<QUrl, QString> links;
  for (auto it = linked.globalMatch(markdown); it.hasNext();) {
    const auto m = it.next();
    const QUrl image(m.captured(1));
    if (image.isValid()) links[image] = m.captured(2);
  }
  struct Found {
    int position;
    int length;
    QString name;
  };
  // Collected first and edited afterwards, because removing text while walking blocks and
  // fragments would upset the iterators.
  QList<Found> found;
  for (QTextBlock block = begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.isValid() && fragment.charFormat().isImageFormat())
        found.push_back(
            {fragment.position(), fragment.length(), fragment.charFormat().toImageFormat().name()});
    }
  // From the end, so earlier positions stay put while pictures go.
  for (auto f = found.rbegin(); f != found.rend(); ++f) {
    QTextCursor cursor(this);
    cursor.setPosition(f->position);
    cursor.setPosition(f->position + f->length, QTextCursor::KeepAnchor);
    const QUrl url(f->name);
    // Plain http, data, file and relative addresses all end here. The image is cut out of the text
    // and does not enter images_, so nobody is asked to load it and setImage() ignores its
    // address.
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
      cursor.removeSelectedText();
      continue;
    }
    const auto link = links.find(url);
    // No value means the image is not inside a link; linkAt() then gives the image's own address.
    images_[url] = link == links.end() ? std::nullopt : std::optional<QString>(link->second);
    QTextImageFormat format = cursor.charFormat().toImageFormat();
    // A size fixed in the format reserves the room without needing the picture's own dimensions.
    format.setWidth(kPlaceholder.width());
    format.setHeight(kPlaceholder.height());
    cursor.setCharFormat(format);
  }
  for (const auto& [url, link] : images_)
    addResource(QTextDocument::ImageResource, url, photoPlaceholder(palette, false));
}

void SafeMarkdownDocument::setImage(const QUrl& url, const QImage& image,
                                    const AppPalette& palette) {
  // An address that keepSafeImages() did not keep has no place in the text, so a picture for it is
  // dropped.
  if (!images_.contains(url)) return;
  QSizeF size = kPlaceholder;
  QImage shown = image.isNull() ? photoPlaceholder(palette, true) : image;
  // Fits the picture into a kMaxImage square and keeps its shape: one twice as wide as high
  // becomes kMaxImage wide and half that high. Smaller pictures are enlarged by the same rule.
  if (!image.isNull())
    size = QSizeF(image.size()).scaled(QSizeF(kMaxImage, kMaxImage), Qt::KeepAspectRatio);
  addResource(QTextDocument::ImageResource, url, shown);
  // The same address may stand in the text several times, so the walk goes on after a match and
  // resizes each occurrence.
  for (QTextBlock block = begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isImageFormat() ||
          QUrl(fragment.charFormat().toImageFormat().name()) != url)
        continue;
      QTextCursor cursor(this);
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      QTextImageFormat format = fragment.charFormat().toImageFormat();
      format.setWidth(size.width());
      format.setHeight(size.height());
      cursor.setCharFormat(format);
    }
  // Replacing a resource does not by itself make the document lay out or draw again, so its whole
  // content is marked as changed.
  markContentsDirty(0, characterCount());
}

// The position is in the document's own coordinates. An image under it is looked at before an
// anchor, so a linked image gives the page noted for it in images_.
std::optional<QString> SafeMarkdownDocument::linkAt(const QPointF& position) const {
  QAbstractTextDocumentLayout* layout = documentLayout();
  const QString image = layout->imageAt(position);
  if (!image.isEmpty()) {
    const auto it = images_.find(QUrl(image));
    if (it == images_.end()) return std::nullopt;
    return it->second ? *it->second : image;
  }
  const QString anchor = layout->anchorAt(position);
  if (anchor.isEmpty()) return std::nullopt;
  return anchor;
}

void SafeMarkdownDocument::style(const AppPalette& palette) {
  QFont mono(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  // Code is one pixel smaller than the text around it. QFont::pixelSize() is -1 for a font sized
  // in points, and then 13 is used.
  setLogicalPixelSize(mono, defaultFont().pixelSize() > 0 ? defaultFont().pixelSize() - 1 : 13);
  for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
    QTextCursor blockCursor(block);
    QTextBlockFormat blockFormat = block.blockFormat();
    const bool code =
        blockFormat.hasProperty(QTextFormat::BlockCodeFence) || blockFormat.nonBreakableLines();
    if (code) {
      blockFormat.setBackground(palette.secondary);
      blockFormat.setLeftMargin(8);
      blockFormat.setRightMargin(8);
      blockCursor.setBlockFormat(blockFormat);
    } else if (blockFormat.intProperty(QTextFormat::BlockQuoteLevel) > 0) {
      blockFormat.setLeftMargin(14);
      blockCursor.setBlockFormat(blockFormat);
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      QTextCharFormat format = fragment.charFormat();
      bool changed = false;
      // A foreground set on the format wins over the palette colour that paint() passes in, so
      // links take the ink colour instead of Qt's link colour.
      if (format.isAnchor()) {
        format.setFontUnderline(true);
        format.setForeground(palette.ink);
        changed = true;
      }
      if (code || format.fontFixedPitch()) {
        // Merging just the properties set on mono leaves bold and italic inside code as they were.
        format.setFont(mono, QTextCharFormat::FontPropertiesSpecifiedOnly);
        format.setFontFamilies({QStringLiteral("monospace")});
        if (!code) format.setBackground(palette.secondary);
        changed = true;
      }
      if (!changed) continue;
      QTextCursor cursor(this);
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      cursor.setCharFormat(format);
    }
  }
}

// Lays one row out, piece by piece, top to bottom.
class RowBuilder {
 public:
  RowBuilder(qreal width, const RowStyle& style)
      : width_(width), style_(style), layout_(std::make_unique<RowLayout>()) {}

  // For a single use: the layout is moved out at the end, so a second call on the same builder
  // would find layout_ null.
  std::unique_ptr<RowLayout> build(const ThreadRow& row) {
    switch (row.kind) {
      case ThreadRow::Kind::loadOlder:
        loadOlder(row.loadingOlder);
        break;
      case ThreadRow::Kind::status:
        if (row.conversation) thinking(*row.conversation);
        break;
      case ThreadRow::Kind::message:
        if (style_.layout == ThreadLayout::group)
          groupMessage(row.message);
        else
          message(row.message, row.streaming);
        break;
      case ThreadRow::Kind::card:
        // In a group every message stands under its name, the cards too.
        if (style_.layout == ThreadLayout::group) {
          // Placed first, so the card's widget starts under the name; hostedTop_ tells where. In
          // the other layout nothing stands above the card and its room starts at the top.
          nameRow(QStringLiteral("Brivo"), groupStatus(row.message));
          // Whole pixels, so the row's height is the name row's and the card's exactly.
          y_ = std::ceil(y_);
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
        // The live task card is a widget laid over the row; the row keeps its room.
        if (style_.hostedHeight) y_ = style_.hostedHeight(row, width_);
        break;
    }
    // Rows end on whole pixels, so fractions from text heights do not add up over a long list.
    layout_->height_ = std::ceil(y_);
    return std::move(layout_);
  }

 private:
  const AppPalette& p() const { return style_.palette; }

  void add(RowLayout::Piece piece) { layout_->pieces_.push_back(std::move(piece)); }
  void addText(std::shared_ptr<QTextDocument> doc, const QPointF& at, const QColor& color,
               bool selectable = false) {
    // The size is read here, once. A document must have its final width and pictures before it is
    // added, or the rectangle no longer matches it.
    const QRectF rect(at, doc->size());
    // A row has one selectable document; a later one would replace it. hitAt() also uses this
    // rectangle to place the links of markdown_, so whichever document is set as markdown_ has to
    // be added as selectable.
    if (selectable) {
      layout_->selectable_ = doc;
      layout_->selectableRect_ = rect;
    }
    add({.kind = RowLayout::Piece::Kind::text,
         .rect = rect,
         .color = color,
         .doc = std::move(doc)});
  }

  void message(const Message& m, bool streaming) {
    switch (m.role) {
      case MessageRole::user:
        userBubble(m);
        return;
      case MessageRole::assistant:
        // A call's outcome is the call result card's, which draws it.
        if (isCallOutcome(m.title, m.text)) return;
        // Without a cache in the style, a reply still coming in is laid out whole, like a finished
        // one.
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

  void userBubble(const Message& m) {
    // The share is of the window, but the row may be narrower. With a window of 1000 and a row of
    // 600, 780 is cut to 600, which leaves 572 for text inside the padding.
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
    if (!bubble) {
      sentOrRetry(m);
      return;
    }
    // y_ is above zero here just when media was placed first, so a bubble on its own starts at the
    // very top.
    if (y_ > 0) y_ += kMediaGap;
    QSizeF content;
    std::shared_ptr<QTextDocument> doc;
    if (m.delivery == Delivery::transcribing) {
      // The microphone is 16 wide, then a gap of 6 and a loader of 26, all 20 high. With the
      // padding the bubble becomes 76 by 40.
      content = QSizeF(16 + 6 + 26, 20);
    } else {
      doc = plainDocument(m.text, fontOf(kBodySize), inner);
      // Shrinks the bubble to its words: if the longest line of a short text needs 14.2, the
      // document gets 16 and the bubble 44, instead of the full width.
      doc->setTextWidth(std::min(inner, idealWidth(*doc) + 1));
      content = doc->size();
    }
    const QSizeF size(content.width() + kBubblePadding.left() + kBubblePadding.right(),
                      content.height() + kBubblePadding.top() + kBubblePadding.bottom());
    // Measured back from the row's right edge, so bubbles of different widths line up there.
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
      add({.kind = RowLayout::Piece::Kind::icon,
           .rect = QRectF(inside, QSizeF(16, 20)),
           .color = p().onPrimary,
           .icon = BrivoIcon::mic});
      add({.kind = RowLayout::Piece::Kind::loader,
           .rect = QRectF(inside + QPointF(22, 0), QSizeF(26, 20)),
           .color = p().onPrimary});
    }
    y_ = box.bottom();
    sentOrRetry(m);
  }

  // Other delivery states add nothing below the message; the dimmed row already shows that it is
  // on its way.
  void sentOrRetry(const Message& m) {
    if (m.delivery == Delivery::delivered) sentAt(m.createdAt, Qt::AlignRight);
    if (m.delivery == Delivery::failed) retry();
  }

  // The media block at the top of `box` (its height is the block's), below the row so far.
  void media(const QList<MediaRef>& refs, const QRectF& box, int tile, Qt::Alignment alignment,
             bool documentsApart) {
    const int width = int(std::floor(box.width()));
    const qreal height = MediaThumbnails::heightFor(refs, tile, documentsApart, width);
    // Notes the place and reserves the height, but adds no piece, so RowLayout::paint() does not
    // draw the media. A row holds one such block.
    layout_->media_ = MediaBlock{.rect = QRectF(box.left(), box.top() + y_, width, height),
                                 .tileSize = tile,
                                 .alignment = alignment,
                                 .documentsApart = documentsApart};
    y_ += height;
  }

  void assistantText(const Message& m) {
    const QString markdown = readableMarkdown(m.text, style_.clock.get());
    // A reply without words draws its media alone, and without media nothing at all.
    if (markdown.trimmed().isEmpty() && m.media.isEmpty()) return;
    const qreal maxWidth = std::min(width_, kAssistantShare * style_.windowWidth);
    if (!markdown.trimmed().isEmpty()) {
      auto doc = std::make_shared<SafeMarkdownDocument>(markdown, fontOf(kBodySize), p());
      // Pictures already at hand go in before the width is set, because their size changes how the
      // text flows and how high it is. The others keep their placeholder in this layout.
      for (const auto& [url, link] : doc->images())
        if (style_.imageFor)
          if (const std::optional<QImage> image = style_.imageFor(url))
            doc->setImage(url, *image, p());
      doc->setTextWidth(maxWidth);
      doc->setTextWidth(std::min(maxWidth, idealWidth(*doc) + 1));
      // A plain pointer for link lookups; the text piece added next shares ownership and keeps the
      // document alive as long as the layout.
      layout_->markdown_ = doc.get();
      addText(doc, QPointF(0, 0), p().ink, true);
      y_ = doc->size().height();
    }
    assistantMedia(m, maxWidth);
    sentAt(m.createdAt, Qt::AlignLeft);
  }

  // A reply's pictures under its text, its documents apart as file cards.
  void assistantMedia(const Message& m, qreal maxWidth) {
    if (m.media.isEmpty()) return;
    if (y_ > 0) y_ += kMediaGap;
    media(m.media, QRectF(0, 0, maxWidth, 0), kChatTile, Qt::AlignLeft, true);
  }

  // Keeps the full width instead of narrowing to the text, as assistantText() does. Streamed
  // blocks and group bubbles use it, where the width should not depend on the words.
  std::shared_ptr<SafeMarkdownDocument> markdownDoc(const QString& markdown, qreal maxWidth) {
    auto doc = std::make_shared<SafeMarkdownDocument>(markdown, fontOf(kBodySize), p());
    for (const auto& [url, link] : doc->images())
      if (style_.imageFor)
        if (const std::optional<QImage> image = style_.imageFor(url))
          doc->setImage(url, *image, p());
    doc->setTextWidth(maxWidth);
    return doc;
  }

  // A reply still streaming in: its closed blocks come from the list's cache while they stay
  // the same, and only the open last block is parsed for this piece.
  void streamingText(const Message& m) {
    const qreal maxWidth = std::min(width_, kAssistantShare * style_.windowWidth);
    // Splits the text where the last closed block ends. For "A\n\nB" the cut is 3 and stays 3
    // while B grows, so the part before it can be reused from one piece to the next.
    const qsizetype cut = closedMarkdownEnd(m.text);
    const QString closedSource = m.text.left(cut);
    StreamingMarkdown& cache = *style_.streaming;
    std::shared_ptr<SafeMarkdownDocument> closed;
    if (cut > 0) {
      // Anything that changes how the closed part looks makes it be parsed again: another message,
      // another block closed, a new width or a new palette.
      if (cache.key != m.id || cache.closedSource != closedSource || cache.width != maxWidth ||
          cache.palette != p()) {
        const QString markdown = readableMarkdown(closedSource, style_.clock.get());
        // A null document is stored when the closed part has nothing readable, so that answer is
        // reused too.
        cache = {m.id, closedSource, maxWidth, p(),
                 markdown.trimmed().isEmpty() ? nullptr : markdownDoc(markdown, maxWidth)};
      }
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
      if (closed) y += QFontMetricsF(fontOf(kBodySize)).lineSpacing() / 2;
      // The row has one markdown_ and one selectable document. The closed part takes both when it
      // exists; otherwise the open block does, so a reply of a single block can be selected while
      // it grows.
      if (!closed) layout_->markdown_ = doc.get();
      addText(doc, QPointF(0, y), p().ink, !closed);
      y += doc->size().height();
    }
    // Nothing readable yet and no media: the row stays at height zero, without even a time.
    if (y == 0 && m.media.isEmpty()) return;
    y_ = y;
    assistantMedia(m, maxWidth);
    sentAt(m.createdAt, Qt::AlignLeft);
  }

  void activityLine(const Message& m) {
    const QString line = narrateActivity(m.text, m.title).text;
    if (line.isEmpty()) return;
    const QFont font = fontOf(13);
    const qreal textX = 14;
    // The text is cut to two lines beforehand, since a QTextDocument has no line limit of its own.
    auto doc = plainDocument(elidedLines(line, font, width_ - textX, 2), font, width_ - textX);
    add({.kind = RowLayout::Piece::Kind::dot, .rect = QRectF(2, 7, 6, 6), .color = p().muted});
    addText(doc, QPointF(textX, 0), p().muted);
    y_ = doc->size().height();
  }

  void systemNote(const Message& m) {
    const QString text = readableText(m.text, style_.clock.get()).trimmed();
    if (text.isEmpty()) return;
    const QMarginsF pad(12, 6, 12, 6);
    // The whole pill stays within 85 % of the row: at a width of 400 that is 340, less 24 of
    // padding, so 316 for the text.
    const qreal maxInner = width_ * 0.85 - pad.left() - pad.right();
    auto doc = plainDocument(text, fontOf(13), maxInner, Qt::AlignHCenter);
    doc->setTextWidth(std::min(maxInner, idealWidth(*doc) + 1));
    const QSizeF pill(doc->size().width() + pad.left() + pad.right(),
                      doc->size().height() + pad.top() + pad.bottom());
    const QRectF box((width_ - pill.width()) / 2, 0, pill.width(), pill.height());
    // A pill up to 32 high has fully round ends; a taller one, with several lines, keeps a radius
    // of 16.
    add({.kind = RowLayout::Piece::Kind::fill,
         .rect = box,
         .color = p().secondary,
         .radius = pill.height() / 2 > 16 ? 16 : pill.height() / 2});
    addText(doc, box.topLeft() + QPointF(pad.left(), pad.top()), p().muted, true);
    y_ = box.bottom();
  }

  void thinking(const Conversation& c) {
    const bool waiting = c.status == ConversationStatus::waiting;
    const QString activity = c.activity.value_or(QString()).trimmed();
    // A reported activity wins even while waiting; the two fixed texts stand in when it is missing
    // or blank.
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
    // While waiting there is no loader, so animates() is false for the row and the text moves left
    // into its place. Otherwise x skips the loader's 22 and a gap of 8.
    if (!waiting) {
      add({.kind = RowLayout::Piece::Kind::loader,
           .rect = QRectF(x, 8, 22, 20),
           .color = p().muted});
      x += 30;
    }
    const QFont font = fontOf(14);
    auto doc = plainDocument(elidedLines(text, font, width_ - x, 2), font, width_ - x);
    // Centres the text beside the mascot. Text 20 high starts at 8; text 40 high starts at 0 and
    // makes the row 40 instead of 36.
    const qreal textY = std::max<qreal>(0, (mascot - doc->size().height()) / 2);
    addText(doc, QPointF(x, textY), waiting ? p().ink : p().muted);
    y_ = std::max(mascot, textY + doc->size().height());
  }

  void loadOlder(bool loading) {
    // The same height with the loader and with the text, so the messages below do not jump when
    // loading starts; estimatedRowHeight() uses this value too.
    constexpr qreal height = 32;
    if (loading) {
      add({.kind = RowLayout::Piece::Kind::loader,
           .rect = QRectF(width_ / 2 - 10, (height - 20) / 2, 20, 20),
           .color = p().muted});
    } else {
      auto doc = plainDocument(QString::fromLatin1(kLoadOlderText), fontOf(14, 600), width_);
      doc->setTextWidth(idealWidth(*doc) + 1);
      const QPointF at((width_ - doc->size().width()) / 2, (height - doc->size().height()) / 2);
      const QRectF target = QRectF(at, doc->size()).adjusted(-12, -6, 12, 6);
      addText(doc, at, p().ink);
      // Added in this branch alone: while older messages load, the row has no hit area and a
      // second tap asks for nothing. The target reaches past the text to be easier to touch.
      layout_->hits_.push_back({target, {RowHit::Kind::loadOlder, {}}});
    }
    y_ = height;
  }

  void sentAt(const QDateTime& at, Qt::Alignment align) {
    // Without a clock the time is left out together with its room.
    if (!style_.clock) return;
    auto doc = plainDocument(clockLabel(at, *style_.clock), fontOf(kSmallSize), width_);
    doc->setTextWidth(idealWidth(*doc) + 1);
    const qreal x = align == Qt::AlignRight ? width_ - doc->size().width() : 2;
    addText(doc, QPointF(x, y_ + 4), p().muted);
    y_ += 4 + doc->size().height();
  }

  // "Not sent. Tap to retry" under a failed message: at the row's end in a chat, at its start in
  // a group thread (where every message starts at the left).
  void retry(bool atStart = false) {
    auto doc = plainDocument(QString::fromLatin1(kRetryText), fontOf(13, 600), width_);
    doc->setTextWidth(idealWidth(*doc) + 1);
    // The icon's 16, a gap of 6 and the text. The box is at least 20 high, so the icon fits beside
    // small text.
    const QSizeF size(16 + 6 + doc->size().width(), std::max<qreal>(20, doc->size().height()));
    const QRectF box(atStart ? 0 : width_ - size.width(), y_ + 6, size.width(), size.height());
    add({.kind = RowLayout::Piece::Kind::icon,
         .rect = QRectF(box.topLeft(), QSizeF(16, 20)),
         .color = p().danger,
         .icon = BrivoIcon::refresh});
    addText(doc, box.topLeft() + QPointF(22, (size.height() - doc->size().height()) / 2),
            p().danger);
    // The area to tap is larger than what is drawn; y_ counts the drawn box alone.
    layout_->hits_.push_back({box.adjusted(-8, -4, 8, 4), {RowHit::Kind::retry, {}}});
    y_ = box.bottom();
  }

  // --- the group layout: every message a full-width row under its name -------------------

  void groupMessage(const Message& m) {
    // Notes and activities belong to neither side, so they get no name row and no bubble, just
    // muted text over the full width.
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
    const QString markdown =
        m.role == MessageRole::assistant ? readableMarkdown(m.text, style_.clock.get()) : QString();
    // Tested before the name row is added, or an empty reply would leave a lone name in the
    // thread.
    if (m.role == MessageRole::assistant && markdown.trimmed().isEmpty() && m.media.isEmpty())
      return;
    nameRow(m.role == MessageRole::user ? QStringLiteral("You") : QStringLiteral("Brivo"),
            groupStatus(m));
    // Media sent without words need no empty bubble over them.
    const bool bubble =
        (m.role == MessageRole::user && (m.delivery == Delivery::transcribing ||
                                         !m.text.trimmed().isEmpty() || m.media.isEmpty())) ||
        (m.role == MessageRole::assistant && !markdown.trimmed().isEmpty());
    if (bubble) groupBubble(m, markdown);
    if (!m.media.isEmpty()) {
      if (bubble) y_ += kMediaGap;
      // Only the assistant's documents go apart as file cards.
      media(m.media, QRectF(0, 0, width_, 0), kGroupTile, Qt::AlignLeft,
            m.role == MessageRole::assistant);
    }
    // Links are gathered from the raw text, so the user's plain messages, whose bubbles have no
    // clickable links, get chips as well.
    if (m.role != MessageRole::card) linkChips(m.text);
    if (m.delivery == Delivery::failed) retry(true);
  }

  // The delivery or the time, at the right of a group message's name.
  QString groupStatus(const Message& m) const {
    // Whatever is neither delivered nor failed reads as sending, a message still being transcribed
    // included.
    if (m.delivery == Delivery::delivered)
      return style_.clock ? clockLabel(m.createdAt, *style_.clock) : QString();
    if (m.delivery == Delivery::failed) return QString::fromUtf8(kNotSentText);
    return QString::fromUtf8(kSendingText);
  }

  void nameRow(const QString& name, const QString& status) {
    const QFont font = fontOf(kSmallSize, 600);
    auto right = plainDocument(status, fontOf(kSmallSize), width_);
    right->setTextWidth(idealWidth(*right) + 1);
    // The status is measured first and keeps its width; the name wraps in what is left, less a gap
    // of 8, so the two cannot overlap.
    auto left = plainDocument(name.toUpper(), font, width_ - right->size().width() - 8);
    addText(left, QPointF(0, y_), p().ink);
    addText(right, QPointF(width_ - right->size().width(), y_), p().muted);
    y_ += std::max(left->size().height(), right->size().height()) + 4;
  }

  void groupBubble(const Message& m, const QString& markdown) {
    if (m.delivery == Delivery::sending || m.delivery == Delivery::transcribing)
      layout_->opacity_ = kSendingOpacity;
    const qreal inner = width_ - kBubblePadding.left() - kBubblePadding.right();
    // Held apart from y_, which stays at the bubble's top until the content's height is known at
    // the end.
    const qreal top = y_;
    const QPointF inside(kBubblePadding.left(), top + kBubblePadding.top());
    // The height of the microphone and loader line; the two text cases replace it with their
    // document's height.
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
      layout_->markdown_ = doc.get();
      content = doc->size().height();
      bubbleFill(top, content);
      addText(doc, inside, p().ink, true);
    }
    if (m.delivery == Delivery::transcribing) bubbleFill(top, content);
    // With text 40 high the bubble takes 60: the text and 10 of padding above and below.
    y_ = top + content + kBubblePadding.top() + kBubblePadding.bottom();
  }

  // Drawn under what was added after it: the pieces paint in order, so it goes first.
  void bubbleFill(qreal top, qreal content) {
    const QRectF box(0, top, width_, content + kBubblePadding.top() + kBubblePadding.bottom());
    layout_->pieces_.insert(
        layout_->pieces_.begin(),
        {.kind = RowLayout::Piece::Kind::fill, .rect = box, .color = p().card, .radius = 16});
  }

  void linkChips(const QString& text) {
    const QList<QUrl> links = linksIn(text);
    if (links.isEmpty()) return;
    const QFont font = fontOf(13);
    const QFontMetricsF metrics(font);
    constexpr qreal chipHeight = 28;
    constexpr qreal gap = 6;
    qreal x = 0;
    qreal y = y_ + 8;
    for (const QUrl& link : links) {
      // What a chip of the largest width leaves for its label, after the left padding, the icon,
      // the gap and the right padding: 46 less.
      const qreal room = kLinkChipMaxWidth - 12 - 16 - 6 - 12;
      const QString label = metrics.elidedText(linkLabel(link), Qt::ElideRight, room);
      const qreal width =
          std::min(kLinkChipMaxWidth, 12 + 16 + 6 + metrics.horizontalAdvance(label) + 12 + 1);
      // A chip that would pass the row's edge starts a new line. In a row of 300, chips of 160 and
      // 150 would end at 316, so the second moves down by 34. The first on a line stays there even
      // when it is wider than the row.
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
      // Slightly wider than the width the label was cut to, so it does not wrap onto a second
      // line.
      auto doc = plainDocument(label, font, room + 4);
      addText(doc, QPointF(chip.left() + 34, chip.top() + (chipHeight - doc->size().height()) / 2),
              p().ink);
      layout_->hits_.push_back({chip, {RowHit::Kind::link, link.toString()}});
      x += width + gap;
    }
    y_ = y + chipHeight;
  }

  qreal width_;
  // Held by reference, so the style has to outlive the builder; layoutRow() creates and drops the
  // builder within one call.
  const RowStyle& style_;
  std::unique_ptr<RowLayout> layout_;
  // The bottom of what has been laid out so far, from the row's top. Each step places its pieces
  // from here and moves it on; zero means the row is still empty, which the media gaps rely on.
  qreal y_ = 0;
};

// Finds the end of the last block that later text should not change: a place after a blank line,
// outside a code fence, where no indented line follows. "A\n\n" gives 3, and "A\nB" gives 0
// because B may still go on. When the text ends in a line of spaces without a break, the result is
// one past the size, which left() and mid() in streamingText() accept.
qsizetype closedMarkdownEnd(const QString& text) {
  qsizetype end = 0;
  bool fenced = false;
  bool blankBefore = false;
  qsizetype blankEnd = 0;
  for (qsizetype start = 0; start < text.size();) {
    qsizetype newline = text.indexOf(QLatin1Char('\n'), start);
    // The last line, still without its line break, is open: it only shows whether it continues
    // the block above.
    if (newline < 0) newline = text.size();
    const QStringView line = QStringView(text).mid(start, newline - start);
    const QStringView trimmed = line.trimmed();
    // Inside a fence a blank line is content and closes nothing, so it takes the other branch.
    // There the test for fenced comes before front(), which must not be called on an empty line.
    if (!fenced && trimmed.isEmpty()) {
      blankBefore = true;
      blankEnd = newline + 1;
    } else {
      // A line after a blank one closes what came before, unless it is indented (it goes on).
      if (blankBefore && !fenced && !line.front().isSpace()) end = blankEnd;
      blankBefore = false;
      // Switched after the test above, so a fence opening after a blank line still closes what
      // came before it. While the fence is open, end stays where it was.
      if (trimmed.startsWith(u"```") || trimmed.startsWith(u"~~~")) fenced = !fenced;
    }
    start = newline + 1;
  }
  // A blank line at the very end leaves no open block outside a fence, so the whole text counts as
  // closed.
  if (blankBefore && !fenced) end = blankEnd;
  return end;
}

std::unique_ptr<RowLayout> layoutRow(const ThreadRow& row, qreal width, const RowStyle& style) {
  return RowBuilder(width, style).build(row);
}

// A guess for a row not laid out yet, from character counts and fixed heights; it measures no
// text, so layoutRow() may well give another height.
qreal estimatedRowHeight(const ThreadRow& row, qreal width) {
  switch (row.kind) {
    case ThreadRow::Kind::loadOlder:
      return 32;
    case ThreadRow::Kind::status:
      return 36;
    case ThreadRow::Kind::steps:
      // A closed block shows at most its last rows, or its one-line summary.
      return row.entries.isEmpty() ? 0 : 24 * std::min<qreal>(4, row.entries.size());
    case ThreadRow::Kind::liveTask:
      return 380;
    case ThreadRow::Kind::card:
      return 180;
    case ThreadRow::Kind::message:
      break;
  }
  const Message& m = row.message;
  constexpr qreal charWidth = 7.4;
  constexpr qreal lineHeight = 21;
  // For a user's 100 characters in a row of 400 the room is 284: 740 / 284 rounds up to 3 lines,
  // 63 high, and 38 for padding and time make 101. The floor of 40 keeps a tiny or negative room
  // from spoiling the division, and empty text counts as one line.
  const auto lines = [&](qreal room) {
    return std::max<qreal>(1, std::ceil(m.text.size() * charWidth / std::max<qreal>(room, 40)) +
                                  m.text.count(QLatin1Char('\n')));
  };
  // A line of tiles; a file card more for each document a reply shows apart.
  const qreal media = m.media.isEmpty() ? 0 : kChatTile + kMediaGap;
  switch (m.role) {
    case MessageRole::user:
      return lines(width * kUserShare - 28) * lineHeight + 20 + 18 + media;
    case MessageRole::assistant:
      return lines(width * kAssistantShare) * lineHeight + 18 + media;
    case MessageRole::activity:
      return 18;
    case MessageRole::system:
      return 30;
    case MessageRole::card:
      return 0;
  }
  return 0;
}

void RowLayout::paint(QPainter& painter, const QPointF& origin, qreal loaderPhase,
                      std::optional<std::pair<int, int>> selection) const {
  painter.save();
  // Multiplied with the painter's own opacity, so a dimmed row also follows a fade set by the
  // caller.
  painter.setOpacity(painter.opacity() * opacity_);
  painter.translate(origin);
  painter.setPen(Qt::NoPen);
  for (const Piece& piece : pieces_) {
    switch (piece.kind) {
      case Piece::Kind::fill:
        painter.setBrush(piece.color);
        painter.drawRoundedRect(piece.rect, piece.radius, piece.radius);
        break;
      case Piece::Kind::dot:
        painter.setBrush(piece.color);
        painter.drawEllipse(piece.rect);
        break;
      case Piece::Kind::icon:
        paintIcon(painter, piece.rect, piece.icon, piece.color,
                  std::min(piece.rect.width(), piece.rect.height()));
        break;
      case Piece::Kind::mascot: {
        // The picture is asked for at the device's pixel ratio so that it is not scaled up on
        // dense screens; a painter without a device counts as 1.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
        painter.drawImage(piece.rect, brandPicture(piece.pose.asset(), piece.rect.size(), ratio));
        break;
      }
      case Piece::Kind::loader: {
        // The width sets the loader's size, but at most twice the height, so a low box still holds
        // it: 26 by 20 gives 26.
        const qreal size = std::min(piece.rect.width(), piece.rect.height() * 2);
        const qreal d = BrivoLoader::dotDiameter(size);
        for (int i = 0; i < 3; ++i) {
          const BrivoLoader::Dot dot = BrivoLoader::dotAt(i, loaderPhase, size);
          QColor c = piece.color;
          c.setAlphaF(c.alphaF() * dot.opacity);
          painter.setBrush(c);
          // Spreads the three dots evenly from edge to edge. With a size of 26 and a diameter of 6
          // the centres lie 3, 13 and 23 from the left.
          const QPointF centre(piece.rect.left() + d / 2 + i * (size - d) / 2,
                               piece.rect.center().y() - dot.lift);
          painter.drawEllipse(centre, d / 2, d / 2);
        }
        break;
      }
      case Piece::Kind::text: {
        painter.save();
        painter.translate(piece.rect.topLeft());
        QAbstractTextDocumentLayout::PaintContext context;
        // The colour comes from the piece at paint time, not from the document, and applies to
        // text whose format sets no foreground of its own.
        context.palette.setColor(QPalette::Text, piece.color);
        // The positions count characters in the selectable document, so they mean nothing for the
        // row's other texts. Equal positions are an empty selection and draw nothing.
        if (selection && piece.doc == selectable_ && selection->first != selection->second) {
          QAbstractTextDocumentLayout::Selection selected;
          selected.cursor = QTextCursor(piece.doc.get());
          selected.cursor.setPosition(selection->first);
          selected.cursor.setPosition(selection->second, QTextCursor::KeepAnchor);
          selected.format.setBackground(ColorFade::fade(piece.color, 0.25));
          context.selections.push_back(selected);
        }
        piece.doc->documentLayout()->draw(&painter, context);
        painter.restore();
        break;
      }
    }
  }
  painter.restore();
}

std::optional<RowHit> RowLayout::hitAt(const QPointF& local) const {
  // The point is relative to the row's top left. Explicit areas such as retry, load older and link
  // chips are tried first; then the point is shifted into the Markdown document to look for a link
  // there.
  for (const Hit& h : hits_)
    if (h.rect.contains(local)) return h.hit;
  if (markdown_ && selectableRect_.contains(local))
    if (const auto link = markdown_->linkAt(local - selectableRect_.topLeft()))
      return RowHit{RowHit::Kind::link, *link};
  return std::nullopt;
}

// In paint order, which is mostly top to bottom, though a name row's two texts share one line.
QStringList RowLayout::texts() const {
  QStringList out;
  for (const Piece& piece : pieces_)
    if (piece.kind == Piece::Kind::text && piece.doc) out << piece.doc->toPlainText();
  return out;
}

QList<RowHit> RowLayout::hits() const {
  QList<RowHit> out;
  for (const Hit& h : hits_) out << h.hit;
  return out;
}

bool RowLayout::animates() const {
  // The loader is the one kind of piece whose drawing depends on loaderPhase, so a row without one
  // looks the same at each phase.
  for (const Piece& piece : pieces_)
    if (piece.kind == Piece::Kind::loader) return true;
  return false;
}
