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
    auto* image = new MediaImage(media_, MediaFit::cover, size, this);
    image->setCornerRadius(kRadius);
    face = image;
    setAccessibleName(media_.name.isEmpty() ? QStringLiteral("Open image")
                                            : QStringLiteral("Open ") + media_.name);
  }
  face->setGeometry(0, 0, size, size);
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
    if (documentsApart && MediaRules::isDocument(m.mime))
      cards_.append(new FileCard(m, this));
    else
      tiles_.append(new MediaTile(m, tileSize_, this));
  }
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int MediaThumbnails::place(int width, bool move) const {
  int y = 0;
  if (!tiles_.isEmpty()) {
    const int perLine = std::max(1, (width + kGap) / (tileSize_ + kGap));
    for (int start = 0; start < tiles_.size(); start += perLine) {
      const int count = std::min<int>(perLine, tiles_.size() - start);
      const int used = count * tileSize_ + (count - 1) * kGap;
      int x = 0;
      if (alignment_ & Qt::AlignRight) x = width - used;
      if (alignment_ & Qt::AlignHCenter) x = (width - used) / 2;
      for (int i = 0; i < count; ++i) {
        if (move) tiles_[start + i]->setGeometry(x, y, tileSize_, tileSize_);
        x += tileSize_ + kGap;
      }
      y += tileSize_ + kGap;
    }
    y -= kGap;
  }
  for (QWidget* card : cards_) {
    if (y > 0) y += kGap;
    const int w = std::min(width, FileCard::kMaxWidth);
    if (move) card->setGeometry(0, y, w, FileCard::kHeight);
    y += FileCard::kHeight;
  }
  return y;
}

int MediaThumbnails::heightForWidth(int width) const { return place(width, false); }

QSize MediaThumbnails::sizeHint() const {
  const int count = int(tiles_.size());
  int width = count * tileSize_ + std::max(0, count - 1) * kGap;
  if (!cards_.isEmpty()) width = std::max(width, int(FileCard::kMaxWidth));
  return {width, heightForWidth(width)};
}

QSize MediaThumbnails::minimumSizeHint() const { return {tiles_.isEmpty() ? 0 : tileSize_, 0}; }

void MediaThumbnails::resizeEvent(QResizeEvent* event) { place(event->size().width(), true); }
