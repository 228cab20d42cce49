#pragma once

#include <qcoro/qcorotask.h>

#include <QPointF>

#include "core/widgets/modal_overlay.h"
#include "records/media_ref.h"

class MediaImage;
class Tappable;

// One picture over the whole window on a dark scrim, at its own proportions, zoomable up to four
// times and movable; a tap on it, the close button or the back action closes it.
class MediaViewer : public ModalOverlay {
  Q_OBJECT
 public:
  static constexpr qreal kMaxZoom = 4;

  MediaViewer(QWidget* window, MediaRef media);

  // Width over height of the shown box: the media's own when both are known, else square.
  static qreal aspectOf(const MediaRef& media);
  MediaImage* image() const { return image_; }
  QWidget* closeButton() const;
  qreal zoom() const { return zoom_; }
  void setZoom(qreal zoom, QPointF around);

 protected:
  QWidget* panel() const override { return area_; }
  void layoutPanel() override;
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeImage();

  MediaRef media_;
  QWidget* area_;
  MediaImage* image_;
  Tappable* close_;
  qreal zoom_ = 1;
  QPointF pan_;
  QPointF pressAt_;
  QPointF panAtPress_;
  bool dragged_ = false;
};

// Opens the viewer over the context's window; completes when it closes.
QCoro::Task<> showMediaViewer(QWidget* context, MediaRef media);
// The viewer it opened, or null without a window.
MediaViewer* openMediaViewer(QWidget* context, const MediaRef& media);
