/*
 * Builds a tile or card for each media item and places them in wrapping lines. The geometry is
 * worked out in one function, arrange(), which serves the height queries, the static estimate and
 * the actual placing, so these agree for the same input. Tiles come first and cards follow below,
 * both in the index order and on screen. A tile puts a passive face inside a button and opens its
 * media when clicked.
 */
#include "features/media/presentation/widgets/media_thumbnails.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include "core/design/app_palette.h"
#include "core/errors/detach.h"
#include "features/media/domain/file_kind.h"
#include "features/media/domain/media_rules.h"
#include "features/media/presentation/widgets/file_views.h"
#include "features/media/presentation/widgets/media_image.h"
#include "features/media/presentation/widgets/media_viewer.h"

MediaTile::MediaTile(MediaRef media, int size, QWidget* parent)
    : Tappable(parent), media_(std::move(media)), size_(size) {
  setObjectName(QStringLiteral("media-thumb-") + media_.id);
  setFixedSize(size, size);
  const bool document = MediaRules::isDocument(media_.mime);
  QWidget* face = nullptr;
  if (document) {
    face = new FileMark(media_.name, media_.mime, media_.bytes, this);
    setAccessibleName(QStringLiteral("Open ") +
                      (media_.name.isEmpty() ? FileKind::label(media_.mime) : media_.name));
  } else {
    // The tile size is also the decode width, so a thumbnail's shorter side is decoded to just
    // cover the square.
    auto* image = new MediaImage(media_, MediaFit::cover, size, this);
    image->setCornerRadius(kRadius);
    face = image;
    setAccessibleName(media_.name.isEmpty() ? QStringLiteral("Open image")
                                            : QStringLiteral("Open ") + media_.name);
  }
  face->setGeometry(0, 0, size, size);
  // Presses and hovering must reach the tile, which is the button; the face only draws.
  face->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(this, &QAbstractButton::clicked, this, [this, document] {
    if (document)
      openFileFrom(this, media_);
    else
      detach(showMediaViewer(this, media_), "media: viewer");
  });
}

void MediaTile::paintEvent(QPaintEvent*) {
  // The face draws itself; only the hover and press layer goes over it.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintInk(p, roundedPath(QRectF(rect()), kRadius), AppPalette::of(this).ink);
}

MediaThumbnails::MediaThumbnails(QList<MediaRef> media, int tileSize, Qt::Alignment alignment,
                                 bool documentsApart, QWidget* parent)
    : QWidget(parent), tileSize_(tileSize), alignment_(alignment) {
  setObjectName(QStringLiteral("media-thumbnails"));
  for (const MediaRef& m : media) {
    // Without documentsApart a document becomes a tile like any picture. heightFor() repeats this
    // split and must change together with it.
    if (documentsApart && MediaRules::isDocument(m.mime))
      cards_.append(new FileCard(m, this));
    else
      tiles_.append(new MediaTile(m, tileSize_, this));
  }
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // A narrower block wraps onto more lines, so a parent layout has to ask for the height at a
  // given width.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Touches no widget itself: an empty `at` makes it a pure measurement.
int MediaThumbnails::arrange(int tiles, int cards, int tileSize, Qt::Alignment alignment, int width,
                             const std::function<void(int, const QRect&)>& at) {
  int y = 0;
  if (tiles > 0) {
    // The last tile of a line needs no gap, so one gap is added to the width first: 204 wide with
    // tiles of 64 and gaps of 6 gives 210 / 70 = 3. At least one per line is required, since a
    // step of 0 would keep the loop from ever advancing.
    const int perLine = std::max(1, (width + kGap) / (tileSize + kGap));
    for (int start = 0; start < tiles; start += perLine) {
      const int count = std::min(perLine, tiles - start);
      // Each line is aligned by its own count. Two tiles of 64 use 134, so in a width of 204 they
      // start at 70 when aligned right and at 35 when centred.
      const int used = count * tileSize + (count - 1) * kGap;
      int x = 0;
      if (alignment & Qt::AlignRight) x = width - used;
      if (alignment & Qt::AlignHCenter) x = (width - used) / 2;
      for (int i = 0; i < count; ++i) {
        if (at) at(start + i, QRect(x, y, tileSize, tileSize));
        x += tileSize + kGap;
      }
      y += tileSize + kGap;
    }
    // Each line added a gap below itself; the last one is taken back. Two lines of 64 give 140 - 6
    // = 134.
    y -= kGap;
  }
  for (int c = 0; c < cards; ++c) {
    // The gap separates a card from what is above it, so a first card without tiles starts at 0.
    if (y > 0) y += kGap;
    // Card indexes continue after the tiles, which is how place() tells the two apart. Cards start
    // at the left whatever the alignment.
    if (at) at(tiles + c, QRect(0, y, std::min(width, FileCard::kMaxWidth), FileCard::kHeight));
    y += FileCard::kHeight;
  }
  return y;
}

int MediaThumbnails::heightFor(const QList<MediaRef>& media, int tileSize, bool documentsApart,
                               int width) {
  int cards = 0;
  if (documentsApart)
    for (const MediaRef& m : media) cards += MediaRules::isDocument(m.mime) ? 1 : 0;
  // Alignment moves tiles only sideways, so any value gives the same height here.
  return arrange(int(media.size()) - cards, cards, tileSize, Qt::AlignLeft, width, {});
}

int MediaThumbnails::place(int width, bool move) const {
  const int tiles = int(tiles_.size());
  return arrange(tiles, int(cards_.size()), tileSize_, alignment_, width,
                 [&](int i, const QRect& box) {
                   if (!move) return;
                   if (i < tiles)
                     tiles_[i]->setGeometry(box);
                   else
                     cards_[i - tiles]->setGeometry(box);
                 });
}

int MediaThumbnails::heightForWidth(int width) const { return place(width, false); }

QSize MediaThumbnails::sizeHint() const {
  const int count = int(tiles_.size());
  // The preferred width puts all tiles on one line: three of 64 ask for 204.
  int width = count * tileSize_ + std::max(0, count - 1) * kGap;
  if (!cards_.isEmpty()) width = std::max(width, int(FileCard::kMaxWidth));
  return {width, heightForWidth(width)};
}

// One tile's width is the least, so a layout may squeeze the block until the tiles stack singly.
QSize MediaThumbnails::minimumSizeHint() const { return {tiles_.isEmpty() ? 0 : tileSize_, 0}; }

void MediaThumbnails::resizeEvent(QResizeEvent* event) { place(event->size().width(), true); }
