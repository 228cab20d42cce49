#pragma once

#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/utils/clock.h"
#include "features/browser/domain/browser_frame.h"

class BrivoFrameImage;
class ClockAnimation;
class QPainter;

// One frame that the user can zoom (Ctrl+wheel, pinch, double click without a tap handler, up
// to 8x) and pan, and, when handlers are given, tap and scroll: a click becomes a tap at the
// point's fractions of the frame picture, and, at normal size, a vertical drag of at least 12 px
// or the wheel becomes a scroll in fractions of the drawn page. Fractions are measured in page
// space, whatever the zoom, window size and pixel ratio.
class ZoomablePage final : public QWidget {
  Q_OBJECT
 public:
  using TapHandler = std::function<void(double x, double y)>;
  using ScrollHandler = std::function<void(double dx, double dy)>;

  static constexpr qreal kMaxScale = 8;
  static constexpr qreal kDoubleTapScale = 3;
  static constexpr qreal kMinScrollDrag = 12;
  // Above this scale a drag pans even when it could scroll the remote page.
  static constexpr qreal kPanScale = 1.05;
  static constexpr qreal kHintScale = 1.01;
  static constexpr Clock::Duration kZoomDuration{220};
  static constexpr Clock::Duration kRingLife{900};
  // Wheel steps that arrive together become one scroll.
  static constexpr Clock::Duration kWheelQuiet{120};

  ZoomablePage(BrowserFrame frame, FrameWidth width, QWidget* parent = nullptr);

  void setFrame(const BrowserFrame& frame);
  void setHandlers(TapHandler tap, ScrollHandler scroll);

  qreal scale() const { return scale_; }
  QPointF translation() const { return translation_; }
  // Zooms to the scale about a point of this widget, without animation.
  void zoomAbout(const QPointF& point, qreal scale);
  std::optional<QPointF> ringAt() const { return ring_; }
  QString hintText() const;
  bool hintShown() const { return scale_ <= kHintScale; }
  BrivoFrameImage* image() const { return image_; }
  // Where a point of this widget falls on the frame, as fractions of its width and height.
  QPointF fractionsAt(const QPointF& point) const;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  bool event(QEvent*) override;

 private:
  bool panning() const { return !scroll_ || scale_ > kPanScale; }
  void setTransform(qreal scale, QPointF translation);
  void place();
  void tapAt(const QPointF& point);
  void endScroll(QPointF total);
  void animateTo(qreal scale, QPointF translation);
  // The size of the drawn page in page space: the picture when there is one, else the layer.
  QRectF pageRect() const;

  friend class ZoomOverlay;
  void paintOverlay(QPainter& p);

  BrivoFrameImage* image_;
  QWidget* overlay_;
  TapHandler tap_;
  ScrollHandler scroll_;
  qreal scale_ = 1;
  QPointF translation_;
  ClockAnimation* zoom_;
  qreal fromScale_ = 1, toScale_ = 1;
  QPointF fromTranslation_, toTranslation_;
  std::optional<QPointF> ring_;
  TimerHandle ringTimer_;
  std::optional<QPointF> pressAt_;
  QPointF lastMove_;
  QPointF drag_;  // accumulated, in page space
  bool moved_ = false;
  qreal wheel_ = 0;
  TimerHandle wheelTimer_;
};
