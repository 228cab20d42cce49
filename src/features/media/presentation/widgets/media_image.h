#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "core/utils/lifetime_guard.h"
#include "records/media_ref.h"

// How a picture fills its box: whole inside it, or cropped to cover it.
enum class MediaFit { contain, cover };

// One stored picture, its bytes from the user's media cache. A loading box until they arrive and
// are decoded (on the work pool, never on the UI thread), a broken-picture box when they cannot be
// had or decoded. With a width it decodes at that width times the screen's pixel ratio, so a
// thumbnail never holds the full picture. A picture that arrives for media no longer shown is
// dropped.
class MediaImage : public QWidget {
  Q_OBJECT
 public:
  MediaImage(MediaRef media, MediaFit fit, std::optional<int> width = std::nullopt,
             QWidget* parent = nullptr);

  // Shows another picture; the same id keeps what is shown.
  void setMedia(const MediaRef& media);
  void setCornerRadius(qreal radius);

  bool failed() const { return failed_; }
  bool hasPicture() const { return !picture_.isNull(); }
  // The decoded picture, at the size it was decoded to.
  const QImage& picture() const { return picture_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void load();
  void showBytes(const QByteArray& bytes);
  void shown(const QString& id, const QImage& decoded);

  MediaRef media_;
  MediaFit fit_;
  std::optional<int> width_;
  qreal radius_ = 0;
  QImage picture_;
  bool failed_ = false;
  bool started_ = false;
};

// Decodes a picture from memory. With a width, at that many device pixels across (for cover, so
// its shorter side covers a square of that width); never larger than the picture itself. A null
// image when the bytes are no picture.
QImage decodePicture(const QByteArray& bytes, std::optional<int> devicePixels, MediaFit fit);
