/*
 * Loads and decodes frame pictures for several screens at once, so that equal requests share one
 * download and one decode. A request is answered from the kept pictures if it can be; otherwise it
 * joins the flight under way for its key, or starts one that fetches the file through the store
 * and decodes it on the pool. The bookkeeping happens outside the pool job, which gets only
 * values. After each wait the code checks that its object still stands before touching members.
 */
#include "features/browser/presentation/providers/frame_pictures.h"

#include <qcoro/qcorosignal.h>

#include <QElapsedTimer>
#include <QImageReader>

#include "core/di/work_pool.h"
#include "core/utils/pool_work.h"
#include "features/browser/presentation/providers/browser_providers.h"

namespace {
struct Decoded {
  QImage image;
  std::chrono::nanoseconds took{0};
};

// The width is part of the key: a request for 640 ends in "@640", one for the stored size in "@-",
// so the two never join each other's flight.
QString flightKey(const FramePictureRequest& request) {
  return request.address + QLatin1Char('@') +
         (request.decodeWidth ? QString::number(*request.decodeWidth) : QStringLiteral("-"));
}
}  // namespace

QImage decodeFramePicture(const QString& path, std::optional<int> width) {
  QImageReader reader(path);
  // An unknown size is invalid, and the picture is then read unscaled. A picture stored at 1280 by
  // 800 and asked for at 640 becomes 640 by 800 * 640 / 1280 = 400; the floor of 1 keeps a very
  // flat picture from getting height 0.
  const QSize stored = reader.size();
  // Served pictures are already about this wide; a wider one is scaled while it is decoded (JPEG
  // does that cheaply, in its transform).
  if (width && stored.isValid() && stored.width() > *width)
    reader.setScaledSize(QSize(*width, qMax(1, stored.height() * *width / stored.width())));
  return reader.read();
}

FramePictures::FramePictures(std::shared_ptr<BrivoFrameCacheManager> store,
                             std::shared_ptr<QThreadPool> pool)
    : store_(std::move(store)), pool_(std::move(pool)) {}

std::optional<QImage> FramePictures::cached(const FramePictureRequest& request) const {
  for (const auto& [kept, image] : kept_)
    if (kept == request) return image;
  return std::nullopt;
}

QCoro::Task<QImage> FramePictures::load(FramePictureRequest request) {
  if (auto image = cached(request)) co_return *image;
  const QString key = flightKey(request);
  if (const auto it = flights_.find(key); it != flights_.end()) {
    // Its own reference keeps the flight alive through the wait, since the starter takes it out of
    // the map before signalling.
    const std::shared_ptr<Flight> flight = it->second;
    co_await qCoro(flight.get(), &Flight::done);
    if (!flight->image) throw FrameDownloadFailed("The frame could not be shown.");
    // A copy: what a coroutine returns is moved from, and the picture is shared.
    QImage image = *flight->image;
    co_return image;
  }
  const auto flight = std::make_shared<Flight>();
  flights_[key] = flight;
  const auto alive = guard_.token();
  std::exception_ptr failure;
  try {
    flight->image = co_await fetchAndDecode(request);
  } catch (...) {  // handed on whole to this caller once the joiners are told
    failure = std::current_exception();
  }
  // Removed before the signal, so whoever asks again after a failure starts anew instead of
  // waiting for a signal already sent. The signal goes out even when this object is gone, or the
  // joiners would wait forever.
  if (alive) flights_.erase(key);
  emit flight->done();
  if (failure) std::rethrow_exception(failure);
  QImage image = *flight->image;
  co_return image;
}

QCoro::Task<QImage> FramePictures::fetchAndDecode(FramePictureRequest request) {
  // A local reference keeps the store alive during the download if this object goes meanwhile.
  const auto store = store_;
  const auto alive = guard_.token();
  const QString path = co_await store->getFile(request.address);
  if (!alive) throw FrameDownloadFailed("The frame store closed.");
  const std::optional<int> width = request.decodeWidth;
  auto decoding = onPool<Decoded>(pool_, [path, width] {
    QElapsedTimer timer;
    timer.start();
    QImage image = decodeFramePicture(path, width);
    return Decoded{std::move(image), std::chrono::nanoseconds(timer.nsecsElapsed())};
  });
  Decoded decoded = co_await std::move(decoding);
  // The user changed while the pool decoded: the picture is dropped.
  if (!alive) throw FrameDownloadFailed("The frame store closed.");
  ++decodes_;
  decodeTime_ += decoded.took;
  // Checked before keeping, so a null picture is never handed out by cached(); the attempt still
  // counts in the decode figures.
  if (decoded.image.isNull()) throw FrameDownloadFailed("The frame is not a picture.");
  keep(request, decoded.image);
  QImage image = std::move(decoded.image);
  co_return image;
}

void FramePictures::keep(const FramePictureRequest& request, const QImage& image) {
  // The oldest entry leaves first, however recently it was asked for: the seventh picture pushes
  // out the first.
  kept_.emplace_back(request, image);
  while (kept_.size() > size_t(kKept)) kept_.pop_front();
}

const Provider<FramePictures> framePicturesProvider([](Ref& ref) {
  return std::make_shared<FramePictures>(ref.watch(frameCacheManagerProvider),
                                         ref.read(workPoolProvider));
});
