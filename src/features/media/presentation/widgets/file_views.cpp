/*
 * Draws a file as a small tile or a wide card, each with an icon, a name and a caption, and opens
 * the file when the card is tapped. Both views measure and place their text at paint time with the
 * same helpers, which pick the texts, shorten the name and draw its lines. A tap looks up the file
 * opener through the widget's provider container and starts a detached task. That task logs a
 * failure and shows a message if the tapped widget still exists.
 */
#include "features/media/presentation/widgets/file_views.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>

#include "core/design/app_palette.h"
#include "core/design/design_context.h"
#include "core/design/text_style.h"
#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/utils/log.h"
#include "core/widgets/dialogs.h"
#include "features/media/domain/file_kind.h"
#include "features/media/domain/media_rules.h"
#include "features/media/presentation/providers/file_opener.h"

namespace {

constexpr qreal kMarkIcon = 26;
constexpr qreal kCardIconBox = 40;
constexpr qreal kCardRadius = 16;

// Breaks the text into at most maxLines lines, splitting inside a word when it is wider than a
// line. The layout is left open, so each caller must call endLayout once it has read the lines.
QTextLayout* layOut(QTextLayout& layout, qreal width, int maxLines, Qt::Alignment align) {
  QTextOption option(align);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (int i = 0; i < maxLines; ++i) {
    QTextLine line = layout.createLine();
    // The text ran out before the lines did.
    if (!line.isValid()) break;
    line.setLineWidth(width);
  }
  return &layout;
}

// A file's name on up to maxLines lines of box, shortened to fit (see FileNames::fitted).
// The height used.
qreal drawLines(QPainter& p, const QRectF& box, const QString& text, const QFont& font,
                int maxLines, Qt::Alignment align) {
  p.setFont(font);
  const QFontMetricsF fm(font);
  const QString shown = FileNames::fitted(text, font, box.width(), maxLines);
  QTextLayout layout(shown, font);
  layOut(layout, box.width(), maxLines, align);
  qreal y = box.top();
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    // Each line is drawn on its own. Trimming drops the space the line broke at, so it takes no
    // part in eliding or alignment.
    p.drawText(QRectF(box.left(), y, box.width(), fm.height()), int(align) | Qt::AlignTop,
               fm.elidedText(shown.mid(line.textStart(), line.textLength()).trimmed(),
                             Qt::ElideRight, box.width()));
    y += fm.height();
  }
  layout.endLayout();
  // Callers add this to their y, so what follows sits right under the lines actually drawn, even
  // if the box had room for more.
  return y - box.top();
}

QFont fontOf(qreal size, int weight = 400) {
  return TextStyle{.size = size, .weight = weight}.font();
}

QString displayName(const QString& name, const QString& mime) {
  return name.isEmpty() ? FileKind::label(mime) : name;
}

// Under a nameless file, whose kind already stands in its name's place, the size alone.
QString captionOf(const QString& name, const QString& mime, qint64 bytes) {
  return name.isEmpty() ? FileKind::size(bytes) : FileKind::caption(mime, bytes);
}

// The parameters are taken by value because they must outlive the caller while the opening is
// awaited.
QCoro::Task<> openAndReport(QPointer<QWidget> tapped, std::shared_ptr<FileOpener> opener,
                            MediaRef media, std::optional<QRect> origin) {
  try {
    co_await opener->open(media, origin);
  } catch (const std::exception& e) {
    logLine(QStringLiteral("media: open ") + media.id + QStringLiteral(" failed: ") + errorText(e));
    // The widget may have gone during the wait, and the failure then stays in the log alone.
    if (tapped)
      showMessage(tapped,
                  QString::fromUtf8(kCouldNotOpenFileText)
                      .arg(media.name.isEmpty() ? QStringLiteral("the file") : media.name),
                  ToastKind::error);
  }
}

}  // namespace

namespace FileNames {

namespace {
// Allows one line more than permitted, so that too long a text shows itself: a name needing three
// lines or more with maxLines at 2 gives a count of 3 and doesn't fit.
bool fitsIn(const QString& text, const QFont& font, qreal width, int maxLines) {
  QTextLayout layout(text, font);
  layOut(layout, width, maxLines + 1, Qt::AlignLeft);
  bool fits = layout.lineCount() <= maxLines;
  // The half pixel of slack keeps fractional text widths from rejecting a line that fits.
  for (int i = 0; fits && i < layout.lineCount(); ++i)
    fits = layout.lineAt(i).naturalTextWidth() <= width + 0.5;
  layout.endLayout();
  return fits;
}
}  // namespace

QString fitted(const QString& name, const QFont& font, qreal width, int maxLines) {
  // An empty name, or one that fits, is returned unchanged.
  if (name.isEmpty() || fitsIn(name, font, width, maxLines)) return name;
  // The extension says what the file is: it stays whole, and the name before it keeps as much
  // of its start as fits.
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // An extension is 2 to 6 characters with its dot, and something must stand before it. ".docx"
  // counts, while ".markdown", a lone final dot and the whole of ".bashrc" don't and are shortened
  // like any other text.
  const bool hasExtension = dot > 0 && name.size() - dot <= 6 && name.size() - dot > 1;
  const QString extension = hasExtension ? name.mid(dot) : QString();
  const QString stem = name.left(name.size() - extension.size());
  const auto shortened = [&](qsizetype keep) {
    // Trimming avoids a space in front of the ellipsis.
    return stem.left(keep).trimmed() + QChar(0x2026) + extension;
  };
  qsizetype low = 0;
  // At least one character has to go, since the whole name is known not to fit. The stem is never
  // empty here, so high starts at 0 or more.
  qsizetype high = stem.size() - 1;
  // Searches by halves for the longest start that fits. low moves only to lengths that were found
  // to fit, and high drops below those that weren't.
  while (low < high) {
    // Rounded up so the loop ends: with low 0 and high 1 it tries 1, whereas rounding down would
    // try 0 and leave low where it was.
    const qsizetype mid = (low + high + 1) / 2;
    if (fitsIn(shortened(mid), font, width, maxLines))
      low = mid;
    else
      high = mid - 1;
  }
  const QString out = shortened(low);
  // A result of 0 was never tested by the search, so it is checked here. If even the ellipsis and
  // extension are too wide, the name is cut to one line from its end and may lose the extension.
  if (fitsIn(out, font, width, maxLines)) return out;
  return QFontMetricsF(font).elidedText(name, Qt::ElideRight, width);
}

}  // namespace FileNames

// Matches the exact type, so one with parameters, such as "text/plain; charset=utf-8", gets the
// general draft icon, as does any type not listed.
BrivoIcon FileMarkIcon::iconFor(const QString& mime) {
  if (mime == QLatin1String("application/pdf")) return BrivoIcon::pictureAsPdf;
  if (mime == QLatin1String(kWordMime) || mime == QLatin1String("text/plain"))
    return BrivoIcon::description;
  if (mime == QLatin1String(kPowerPointMime)) return BrivoIcon::slideshow;
  if (mime == QLatin1String(kExcelMime) || mime == QLatin1String("text/csv"))
    return BrivoIcon::tableChart;
  return BrivoIcon::draft;
}

FileMark::FileMark(QString name, QString mime, qint64 bytes, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), mime_(std::move(mime)), bytes_(bytes) {
  setAttribute(Qt::WA_TranslucentBackground);
}

QString FileMark::shownName() const { return displayName(name_, mime_); }
QString FileMark::caption() const { return captionOf(name_, mime_, bytes_); }

void FileMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette palette = AppPalette::of(this);
  const QRectF box = QRectF(rect());
  p.fillPath(roundedPath(box, 14), palette.cardHigh);
  const qreal pad = 8;
  const QRectF inner = box.adjusted(pad, pad, -pad, -pad);
  const QFont nameFont = fontOf(12, 500);
  const QFont captionFont = fontOf(10);
  const qreal nameHeight = QFontMetricsF(nameFont).height();
  const qreal captionHeight = QFontMetricsF(captionFont).height();
  // Icon, up to two lines of name and the caption, centred as one column; a small tile keeps as
  // much of it as fits, the caption going first and then the name's second line.
  const qreal room = inner.height() - kMarkIcon - 4;
  // An attachment chip's 56-pixel tile has 40 inside the padding, which leaves 40 - 26 - 4 = 10
  // below the icon. That is too little for a name of size 12 with a caption, so just the icon and
  // one line of name are drawn.
  const bool withCaption = !caption().isEmpty() && room >= nameHeight + 2 + captionHeight;
  const int nameLines = room - (withCaption ? 2 + captionHeight : 0) >= nameHeight * 2 ? 2 : 1;
  const qreal column =
      kMarkIcon + 4 + nameHeight * nameLines + (withCaption ? 2 + captionHeight : 0);
  // Content taller than the tile starts at the top padding instead of being centred above it.
  qreal y = inner.top() + std::max<qreal>(0, (inner.height() - column) / 2);
  paintIcon(p, QRectF(inner.left(), y, inner.width(), kMarkIcon), FileMarkIcon::iconFor(mime_),
            palette.ink, kMarkIcon, IconStyle::rounded);
  y += kMarkIcon + 4;
  p.setPen(palette.ink);
  y += drawLines(p, QRectF(inner.left(), y, inner.width(), nameHeight * nameLines), shownName(),
                 nameFont, nameLines, Qt::AlignHCenter);
  if (!withCaption || caption().isEmpty()) return;
  y += 2;
  // One line, scaled down until it fits.
  QFont fitted = captionFont;
  // Steps down by half a size from 10 to 6 at the smallest. A caption still too wide at 6 is
  // elided when drawn.
  for (qreal size = 10;
       size > 6 && QFontMetricsF(fitted).horizontalAdvance(caption()) > inner.width(); size -= 0.5)
    setLogicalPixelSize(fitted, size - 0.5);
  p.setFont(fitted);
  p.setPen(palette.muted);
  p.drawText(QRectF(inner.left(), y, inner.width(), captionHeight), Qt::AlignHCenter | Qt::AlignTop,
             QFontMetricsF(fitted).elidedText(caption(), Qt::ElideRight, inner.width()));
}

FileCard::FileCard(MediaRef media, QWidget* parent) : Tappable(parent), media_(std::move(media)) {
  setObjectName(QStringLiteral("file-card-") + media_.id);
  setAccessibleName(QStringLiteral("Open ") + displayName(media_.name, media_.mime));
  setMaximumWidth(kMaxWidth);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] { openFileFrom(this, media_); });
}

QSize FileCard::sizeHint() const { return {kMaxWidth, kHeight}; }

void FileCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette palette = AppPalette::of(this);
  // The half-pixel inset keeps the hairline, which is centred on the path, wholly inside the
  // widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QPainterPath shape = roundedPath(box, kCardRadius);
  p.fillPath(shape, palette.card);
  p.setPen(QPen(palette.hairline, 1));
  p.drawPath(shape);
  // Painted before the icons and text, so they stay on top of it.
  paintInk(p, shape, palette.ink);

  const qreal pad = 12;
  const QRectF iconBox(box.left() + pad, box.center().y() - kCardIconBox / 2, kCardIconBox,
                       kCardIconBox);
  p.fillPath(roundedPath(iconBox, 10), palette.cardHigh);
  paintIcon(p, iconBox, FileMarkIcon::iconFor(media_.mime), palette.ink, 22, IconStyle::rounded);
  const QRectF shareBox(box.right() - pad - 20, box.center().y() - 10, 20, 20);
  paintIcon(p, shareBox, BrivoIcon::share, palette.muted, 18, IconStyle::rounded);

  const QFont nameFont = fontOf(14, 500);
  const QFont captionFont = fontOf(12);
  const qreal textLeft = iconBox.right() + 12;
  // The name gets what lies between the icon and the share mark. On a card 300 wide that is 299 -
  // 64 - 44 = 191.
  const qreal textWidth = shareBox.left() - 12 - textLeft;
  const QFontMetricsF nameMetrics(nameFont);
  // The name takes a second line only when it needs one.
  const bool twoLines =
      nameMetrics.horizontalAdvance(displayName(media_.name, media_.mime)) > textWidth;
  const qreal nameHeight = nameMetrics.height() * (twoLines ? 2 : 1);
  const QString caption = captionOf(media_.name, media_.mime, media_.bytes);
  const qreal captionHeight = caption.isEmpty() ? 0 : QFontMetricsF(captionFont).height();
  // The name and caption are centred as one block. An empty caption adds neither its height nor
  // the gap of 2.
  qreal y = box.center().y() - (nameHeight + (caption.isEmpty() ? 0 : 2) + captionHeight) / 2;
  p.setPen(palette.ink);
  // Two lines are always allowed, because a name that fits on one uses just one, and y moves on by
  // the height really drawn.
  y += drawLines(p, QRectF(textLeft, y, textWidth, nameHeight),
                 displayName(media_.name, media_.mime), nameFont, 2, Qt::AlignLeft);
  y += 2;
  p.setFont(captionFont);
  p.setPen(palette.muted);
  p.drawText(QRectF(textLeft, y, textWidth, captionHeight), Qt::AlignLeft | Qt::AlignTop, caption);
}

void openFileFrom(QWidget* tapped, const MediaRef& media) {
  ProviderContainer* container = tapped ? ProviderScope::of(tapped) : nullptr;
  // Without a widget or a provider container around it there is no opener to ask, so the tap does
  // nothing.
  if (!container) return;
  std::optional<QRect> origin;
  // The widget's place in screen coordinates, passed on to the opener. A widget that isn't visible
  // has no useful place, so none is given.
  if (tapped->isVisible()) origin = QRect(tapped->mapToGlobal(QPoint(0, 0)), tapped->size());
  // The task runs on after this returns. It holds its own copy of media, so the card may be
  // destroyed while the file opens.
  detach(
      openAndReport(QPointer<QWidget>(tapped), container->read(fileOpenerProvider), media, origin),
      "media: open a file");
}
