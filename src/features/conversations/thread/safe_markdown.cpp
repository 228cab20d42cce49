/*
 * Builds rich text from markdown with pictures that only the caller can supply, and finds where a
 * growing text can be split. The constructor reads the markdown, keeps https pictures as
 * placeholders, removes the others and then styles the text. images_ holds the pictures kept:
 * setImage() uses it to refuse unknown addresses, and linkAt() to turn a tap on a picture into a
 * link. closedMarkdownEnd() works on plain text alone and needs no document.
 */
#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>

#include "core/text/bounded_markdown.h"
#include "features/conversations/thread/message_row_layout.h"
#include "features/conversations/thread/row_builder.h"

namespace {

using row_parts::fontOf;
using row_parts::kPlaceholder;

QImage photoPlaceholder(const AppPalette& palette, bool failed) {
  // Twice the pixels with a device pixel ratio of 2: it stays sharp on dense screens, while the
  // drawing below still counts in kPlaceholder's own units.
  QImage image(kPlaceholder * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  // A new QImage holds undefined pixels; clearing it keeps the corners outside the rounded box
  // transparent.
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
    // QPainter counts angles in sixteenths of a degree, and a negative span runs clockwise: this
    // is three quarters of a ring, starting at the top.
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
  // Beyond what the reader can take within a frame, the text is shown plain, without pictures.
  if (setBoundedMarkdown(*this, markdown,
                         QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                         QTextDocument::MarkdownNoHTML)))
    keepSafeImages(markdown, palette);
  style(palette);
}

// QTextDocument asks here for a resource it does not hold, and its own version may read local
// files. Returning nothing leaves only the pictures registered with addResource().
QVariant SafeMarkdownDocument::loadResource(int, const QUrl&) { return {}; }

// Works in three passes: pairs of picture and link from the source text, then the pictures the
// reader made of it, then the edits. For "[![cat](pic)](page)" the first pass maps pic to page.
void SafeMarkdownDocument::keepSafeImages(const QString& markdown, const AppPalette& palette) {
  // An image inside a link opens the link; a later pair for the same image wins.
  // The addresses stop at a parenthesis, as the reader's own do: "\S+" would scan the rest of an
  // unbroken text from every "[![" and back.
  static const QRegularExpression linked(
      QStringLiteral(R"(\[!\[[^\]]*\]\(([^\s()]+)\)\]\(([^\s()]+)\))"));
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
  // Gathered before anything is edited, so the walk over the blocks is not disturbed. Equal
  // pictures side by side can share one fragment, which is why its length is kept and not taken as
  // 1.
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
    // Relative names, local files, data and plain http all go, as does https without a host. QUrl
    // lower-cases the scheme, so the spelling in the text does not matter.
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
      cursor.removeSelectedText();
      continue;
    }
    const auto link = links.find(url);
    // An entry means the picture was kept; an empty value means that it stands in no link. The
    // same address used twice has one entry.
    images_[url] = link == links.end() ? std::nullopt : std::optional<QString>(link->second);
    // The size is fixed while the picture is still missing, so the text around it is laid out with
    // room for the placeholder.
    QTextImageFormat format = cursor.charFormat().toImageFormat();
    format.setWidth(kPlaceholder.width());
    format.setHeight(kPlaceholder.height());
    cursor.setCharFormat(format);
  }
  for (const auto& [url, link] : images_)
    addResource(QTextDocument::ImageResource, url, photoPlaceholder(palette, false));
}

void SafeMarkdownDocument::setImage(const QUrl& url, const QImage& image,
                                    const AppPalette& palette) {
  // An address the constructor did not keep cannot be brought in later.
  if (!images_.contains(url)) return;
  QSizeF size = kPlaceholder;
  // A null image stands for a failed load and shows the placeholder with its error mark, at the
  // placeholder's size.
  QImage shown = image.isNull() ? photoPlaceholder(palette, true) : image;
  if (!image.isNull())
    size = QSizeF(image.size()).scaled(QSizeF(kMaxImage, kMaxImage), Qt::KeepAspectRatio);
  // Replaces what was registered for this address, the placeholder at first. The image keeps its
  // own pixels; the size it is shown at lives in each fragment's format, set below. That size fits
  // a square of kMaxImage with the proportions kept, and small pictures are enlarged to it as
  // well.
  addResource(QTextDocument::ImageResource, url, shown);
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
  // Swapping a resource does not by itself lay the text out again, and a failed picture may keep
  // the size it had, so the whole document is marked as changed.
  markContentsDirty(0, characterCount());
}

// Pictures are asked before anchors. A picture in a link gives the link, a picture alone gives its
// own address, and one that is not in images_ gives nothing, even if an anchor lies there.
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
  // Code is set one pixel smaller than the text, 14 beside 15. pixelSize() is -1 for a font sized
  // in points, and then 13 is used.
  setLogicalPixelSize(mono, defaultFont().pixelSize() > 0 ? defaultFont().pixelSize() - 1 : 13);
  for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
    QTextCursor blockCursor(block);
    QTextBlockFormat blockFormat = block.blockFormat();
    // Fenced blocks carry the fence property; the second test also takes in blocks whose lines may
    // not break.
    const bool code =
        blockFormat.hasProperty(QTextFormat::BlockCodeFence) || blockFormat.nonBreakableLines();
    if (code) {
      blockFormat.setBackground(palette.secondary);
      blockFormat.setLeftMargin(8);
      blockFormat.setRightMargin(8);
      // setBlockFormat() replaces the whole format, so the changes are made on a copy of the
      // block's own, which keeps its other properties.
      blockCursor.setBlockFormat(blockFormat);
    } else if (blockFormat.intProperty(QTextFormat::BlockQuoteLevel) > 0) {
      blockFormat.setLeftMargin(14);
      blockCursor.setBlockFormat(blockFormat);
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      QTextCharFormat format = fragment.charFormat();
      bool changed = false;
      if (format.isAnchor()) {
        format.setFontUnderline(true);
        format.setForeground(palette.ink);
        changed = true;
      }
      if (code || format.fontFixedPitch()) {
        // Only the properties set on mono are applied, so bold or italic inside code stays.
        format.setFont(mono, QTextCharFormat::FontPropertiesSpecifiedOnly);
        format.setFontFamilies({QStringLiteral("monospace")});
        // Inside a code block the block's background already covers the text; only code within a
        // sentence needs its own.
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

qsizetype closedMarkdownEnd(const QString& text) {
  // The offset just after the last blank line that surely ends a block: text before it is closed,
  // text from it on is open. For "A", blank line, "B", blank line, "  c" it stays at 3, because
  // the indented line may still belong to B.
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
    // Blank lines inside a fence do not count as breaks, so code with gaps in it is kept in one
    // part.
    if (!fenced && trimmed.isEmpty()) {
      blankBefore = true;
      // Each further blank line moves this on, so a run of them goes to the closed part as a
      // whole.
      blankEnd = newline + 1;
    } else {
      // A line after a blank one closes what came before, unless it is indented (it goes on).
      if (blankBefore && !fenced && !line.front().isSpace()) end = blankEnd;
      blankBefore = false;
      if (trimmed.startsWith(u"```") || trimmed.startsWith(u"~~~")) fenced = !fenced;
    }
    start = newline + 1;
  }
  // Text that ends in a blank line is closed to its end: "A" and two line breaks give 3. If the
  // last line is only spaces without a line break, the result is one past the size, which left()
  // and mid() accept.
  if (blankBefore && !fenced) end = blankEnd;
  return end;
}
