/*
 * Loads, decodes and paints one stored picture. The first show starts load(), which takes the
 * bytes from the cache or waits for them; showBytes() then hands them to the work pool, and
 * shown() keeps the result and repaints. Both waits run in detached coroutines that may outlast
 * the widget or its media, so results come back through a QPointer and are matched by media id.
 * paintEvent() only reads picture_ and failed_, and failed_ wins.
 */
#include "features/media/presentation/widgets/media_image.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/di/provider_container.h"
#include "core/di/work_pool.h"
#include "core/errors/detach.h"
#include "core/utils/pool_work.h"
#include "features/media/presentation/providers/media_providers.h"

namespace {

constexpr qreal kBrokenIconSize = 20;

// The parameters are taken by value because the coroutine is detached: its frame must own them
// after the caller has returned.
QCoro::Task<> fetchInto(QPointer<MediaImage> view, std::shared_ptr<MediaBytesCache> cache,
                        QString id, std::function<void(const QByteArray*)> done) {
  QByteArray bytes;
  bool ok = true;
  try {
    bytes = co_await cache->get(id);
  } catch (const std::exception&) {
    // The picture shows as broken; the cache has dropped the failed download.
    ok = false;
  }
  // The pointer refers to a local of this frame, so done may use the bytes only during the call.
  if (view) done(ok ? &bytes : nullptr);
}

QCoro::Task<> decodeInto(QPointer<MediaImage> view, std::shared_ptr<QThreadPool> pool,
                         QByteArray bytes, std::optional<int> pixels, MediaFit fit,
                         std::function<void(const QImage&)> done) {
  // The work captures copies and no widget, so the view may be destroyed while the pool is
  // decoding.
  auto decoding = onPool<QImage>(
      std::move(pool), [bytes, pixels, fit] { return decodePicture(bytes, pixels, fit); });
  const QImage decoded = co_await std::move(decoding);
  if (view) done(decoded);
}

}  // namespace

QImage decodePicture(const QByteArray& bytes, std::optional<int> devicePixels, MediaFit fit) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Applies the orientation stored in the picture, so a photo taken sideways is shown upright.
  reader.setAutoTransform(true);
  const QSize full = reader.size();
  // When the format cannot tell its size before decoding, or no positive width is asked for, the
  // picture is decoded at full size.
  if (devicePixels && *devicePixels > 0 && full.isValid() && !full.isEmpty()) {
    // For 4000 x 3000 at 200 pixels, cover divides by 3000 and decodes to 267 x 200, while contain
    // divides by 4000 and decodes to 200 x 150. The cap of 1.0 prevents enlarging.
    const qreal across =
        fit == MediaFit::cover ? std::min(full.width(), full.height()) : full.width();
    const qreal scale = std::min<qreal>(1.0, *devicePixels / across);
    // A very flat picture could round to a side of 0, so each side keeps at least one pixel.
    reader.setScaledSize(QSize(std::max(1, int(std::lround(full.width() * scale))),
                               std::max(1, int(std::lround(full.height() * scale)))));
  }
  return reader.read();
}

MediaImage::MediaImage(MediaRef media, MediaFit fit, std::optional<int> width, QWidget* parent)
    : QWidget(parent), media_(std::move(media)), fit_(fit), width_(width) {
  setAccessibleName(media_.name.isEmpty() ? QStringLiteral("Image") : media_.name);
  setAttribute(Qt::WA_TranslucentBackground);
}

void MediaImage::setCornerRadius(qreal radius) {
  radius_ = radius;
  update();
}

void MediaImage::setMedia(const MediaRef& media) {
  const bool same = media.id == media_.id;
  media_ = media;
  setAccessibleName(media_.name.isEmpty() ? QStringLiteral("Image") : media_.name);
  // The same id means the same bytes, so only the name needed refreshing. For another id, a hidden
  // view just clears started_ and loads at its next show.
  if (same) return;
  started_ = false;
  if (isVisible()) load();
}

void MediaImage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events repeat whenever the widget is hidden and shown again; started_ lets only the first
  // one load. A failed load is therefore not retried until setMedia() brings another id.
  if (!started_) load();
}

void MediaImage::load() {
  started_ = true;
  failed_ = false;
  ProviderContainer* container = ProviderScope::of(this);
  std::shared_ptr<MediaBytesCache> cache =
      container ? container->read(mediaCacheProvider) : nullptr;
  if (!cache) {
    failed_ = true;
    update();
    return;
  }
  // Bytes already in the cache skip the download, but are still decoded on the pool.
  if (const auto bytes = cache->peek(media_.id)) {
    showBytes(*bytes);
    return;
  }
  update();
  const QString id = media_.id;
  QPointer<MediaImage> self(this);
  detach(fetchInto(self, cache, id,
                   [self, id](const QByteArray* bytes) {
                     // A result for a picture this view no longer shows is dropped.
                     if (!self || self->media_.id != id) return;
                     if (bytes)
                       self->showBytes(*bytes);
                     else {
                       self->failed_ = true;
                       self->update();
                     }
                   }),
         "media: show a picture");
}

void MediaImage::showBytes(const QByteArray& bytes) {
  std::optional<int> pixels;
  // A width of 48 at a pixel ratio of 1.5 decodes for 72 device pixels.
  if (width_) pixels = int(std::lround(*width_ * devicePixelRatioF()));
  ProviderContainer* container = ProviderScope::of(this);
  if (!container) return;
  const QString id = media_.id;
  QPointer<MediaImage> self(this);
  // self needs no check in the callback, because decodeInto() tests the same view right before
  // calling it.
  detach(decodeInto(self, container->read(workPoolProvider), bytes, pixels, fit_,
                    [self, id](const QImage& decoded) { self->shown(id, decoded); }),
         "media: decode a picture");
}

void MediaImage::shown(const QString& id, const QImage& decoded) {
  // A picture of media this view no longer shows is dropped.
  if (media_.id != id) return;
  if (decoded.isNull()) {
    failed_ = true;
  } else {
    failed_ = false;
    picture_ = decoded;
  }
  update();
}

void MediaImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const AppPalette palette = AppPalette::of(this);
  const QRectF box = rect();
  QPainterPath shape = roundedPath(box, radius_);
  // The clip rounds the corners and also cuts off what a cover picture draws outside the box.
  p.setClipPath(shape);
  if (picture_.isNull() || failed_) {
    p.fillPath(shape, palette.cardHigh);
    if (failed_) paintIcon(p, box, BrivoIcon::brokenImage, palette.muted, kBrokenIconSize);
    return;
  }
  const QSizeF source = picture_.size();
  QSizeF drawn = source;
  // A 400 x 200 picture in a 100 x 100 box becomes 200 x 100 for cover, starting at x = -50, and
  // 100 x 50 for contain, starting at y = 25.
  drawn.scale(box.size(),
              fit_ == MediaFit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
  const QRectF target(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2,
                      drawn.width(), drawn.height());
  p.drawImage(target, picture_);
}
