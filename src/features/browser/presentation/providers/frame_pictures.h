#pragma once

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/utils/lifetime_guard.h"
#include "features/browser/data/frame_cache_manager.h"

// One picture of a frame as a screen wants it: its address (width included) and the width it is
// decoded at (none: as stored).
struct FramePictureRequest {
  QString address;
  std::optional<int> decodeWidth;

  bool operator==(const FramePictureRequest&) const = default;
};

// One download and decode under way, which later askers of the same picture wait for.
class FramePictureFlight final : public QObject {
  Q_OBJECT
 public:
  std::optional<QImage> image;

 signals:
  void done();
};

// A frame's picture read from its file, at the width asked for (none: as stored); a null picture
// when the file is no picture. Pure: it runs on the work pool.
QImage decodeFramePicture(const QString& path, std::optional<int> width);

// The decoded frame pictures the screens share: the card, its thumbnail and the live browser ask
// for the same frame at the same width, and it is downloaded and decoded once for all of them.
// The few newest pictures are kept; a request already under way is joined, not started again.
// Pictures are decoded on the work pool, never on the UI thread; a decode that ends after this
// is gone is dropped.
class FramePictures {
 public:
  // A shown frame and the next one or two while they swap, for each width in use.
  static constexpr int kKept = 6;

  FramePictures(std::shared_ptr<BrivoFrameCacheManager> store, std::shared_ptr<QThreadPool> pool);

  std::optional<QImage> cached(const FramePictureRequest& request) const;
  // The picture, downloaded through the user's frame store when missing and decoded once.
  // Throws FrameDownloadFailed when it cannot be fetched or decoded.
  QCoro::Task<QImage> load(FramePictureRequest request);
  // How many pictures were decoded since this was made.
  qint64 decodes() const { return decodes_; }
  // The time the pool spent decoding them.
  std::chrono::nanoseconds decodeTime() const { return decodeTime_; }

 private:
  using Flight = FramePictureFlight;
  QCoro::Task<QImage> fetchAndDecode(FramePictureRequest request);
  void keep(const FramePictureRequest& request, const QImage& image);

  std::shared_ptr<BrivoFrameCacheManager> store_;
  std::shared_ptr<QThreadPool> pool_;
  std::deque<std::pair<FramePictureRequest, QImage>> kept_;
  std::map<QString, std::shared_ptr<Flight>> flights_;
  qint64 decodes_ = 0;
  std::chrono::nanoseconds decodeTime_{0};
  LifetimeGuard guard_;
};

// The signed-in user's shared pictures, made afresh with the user's frame store.
extern const Provider<FramePictures> framePicturesProvider;
