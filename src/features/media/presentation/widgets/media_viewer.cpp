/*
 * Shows one picture in a modal overlay and turns wheel and mouse input into zoom, pan or closing.
 * area_ fills the overlay and receives the input, which eventFilter() handles before area_ does.
 * The view's state is zoom_ and pan_, the offset of the picture's centre from the area's centre;
 * after either changes, placeImage() must run to limit the pan and move image_. showMediaViewer()
 * opens the overlay and stays suspended until it reports that it has closed.
 */
#include "features/media/presentation/widgets/media_viewer.h"

#include <qcoro/qcorosignal.h>

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "features/media/presentation/widgets/media_image.h"

namespace {

const QColor kScrim(0, 0, 0, 224);  // black at 88 %
constexpr int kCloseSize = 44;
constexpr int kCloseMargin = 12;
// A press that moves less than this is a tap.
constexpr qreal kTapSlop = 6;

class CloseButton : public Tappable {
 public:
  explicit CloseButton(QWidget* parent) : Tappable(parent) {
    setObjectName(QStringLiteral("media-viewer-close"));
    setToolTip(QStringLiteral("Close"));
    setAccessibleName(QStringLiteral("Close"));
    setFixedSize(kCloseSize, kCloseSize);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath circle = stadiumPath(QRectF(rect()));
    paintInk(p, circle, Qt::white, 0.16, 0.24);
    paintIcon(p, QRectF(rect()), BrivoIcon::close, Qt::white, 24);
  }
};

}  // namespace

qreal MediaViewer::aspectOf(const MediaRef& media) {
  // Unknown sizes are caught here, which also keeps a zero height out of the division.
  if (media.width >= 1 && media.height >= 1) return qreal(media.width) / qreal(media.height);
  return 1;
}

MediaViewer::MediaViewer(QWidget* window, MediaRef media)
    : ModalOverlay(window),
      media_(std::move(media)),
      area_(new QWidget(this)),
      image_(new MediaImage(media_, MediaFit::contain, std::nullopt, area_)),
      close_(new CloseButton(this)) {
  setObjectName(QStringLiteral("media-viewer"));
  area_->setObjectName(QStringLiteral("media-viewer-area"));
  area_->installEventFilter(this);
  // Lets input over the picture fall through to area_, where the filter is installed.
  image_->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(close_, &QAbstractButton::clicked, this, [this] { dismiss(); });
  layoutPanel();
  raise();
  show();
  setFocus(Qt::OtherFocusReason);
}

QWidget* MediaViewer::closeButton() const { return close_; }

void MediaViewer::layoutPanel() {
  area_->setGeometry(rect());
  const int top = safeAreaInsets(this).top();
  close_->move(width() - kCloseSize - kCloseMargin, top + kCloseMargin);
  // area_ covers the whole overlay, so the button has to stay above it to be seen and clicked.
  close_->raise();
  placeImage();
}

void MediaViewer::placeImage() {
  // Aspect 2 in an 800 x 600 area fits as 800 x 400. At zoom 2 it is 1600 x 800, which leaves a
  // pan of up to 400 sideways and 100 up or down. At zoom 1 nothing is spare, so the picture is
  // centred again.
  QSizeF box(aspectOf(media_), 1);
  box.scale(QSizeF(area_->size()), Qt::KeepAspectRatio);
  box *= zoom_;
  // The picture never leaves the screen further than its zoomed size allows.
  const qreal spareX = std::max<qreal>(0, (box.width() - area_->width()) / 2);
  const qreal spareY = std::max<qreal>(0, (box.height() - area_->height()) / 2);
  pan_.setX(std::clamp(pan_.x(), -spareX, spareX));
  pan_.setY(std::clamp(pan_.y(), -spareY, spareY));
  const QPointF centre = QRectF(area_->rect()).center() + pan_;
  image_->setGeometry(
      QRectF(centre.x() - box.width() / 2, centre.y() - box.height() / 2, box.width(), box.height())
          .toRect());
}

void MediaViewer::setZoom(qreal zoom, QPointF around) {
  // zoom_ starts at 1 and never goes below it, so the division by it further down is always
  // defined.
  const qreal next = std::clamp<qreal>(zoom, 1, kMaxZoom);
  // The point under the pointer stays where it is.
  const QPointF centre = QRectF(area_->rect()).center();
  // With the centre at 400, the pointer at 500 and no pan, going from 1 to 2 gives 100 - 200 =
  // -100: the picture's centre moves to 300 and the point once 100 right of it is now 200 right,
  // still at 500. This needs the old zoom_, so it comes before the assignment. Near an edge the
  // limit in placeImage() takes precedence.
  pan_ = around - centre - (around - centre - pan_) * (next / zoom_);
  zoom_ = next;
  placeImage();
}

void MediaViewer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kScrim);
}

bool MediaViewer::eventFilter(QObject* watched, QEvent* event) {
  if (watched != area_) return ModalOverlay::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      // One notch of a usual mouse wheel is 120 units and zooms by 1.25, so two notches give
      // 1.5625. Finer devices yield fractions of a step.
      const qreal steps = wheel->angleDelta().y() / 120.0;
      setZoom(zoom_ * std::pow(1.25, steps), wheel->position());
      return true;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      pressAt_ = mouse->position();
      // Dragging adds the whole movement since the press to this starting pan, so limited
      // positions do not build up an error.
      panAtPress_ = pan_;
      dragged_ = false;
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPointF moved = mouse->position() - pressAt_;
      // Once set, this holds until the next press, so dragging out and back does not count as a
      // tap. The length is the sum of both axes: 4 across and 3 down is 7 and already a drag.
      if (moved.manhattanLength() > kTapSlop) dragged_ = true;
      // An unzoomed picture does not move, yet the drag still keeps the release from closing the
      // viewer.
      if (dragged_ && zoom_ > 1) {
        pan_ = panAtPress_ + moved;
        placeImage();
      }
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (!dragged_) dismiss();
      return true;
    default:
      return ModalOverlay::eventFilter(watched, event);
  }
}

MediaViewer* openMediaViewer(QWidget* context, const MediaRef& media) {
  QWidget* window = overlayHostOf(context);
  if (!window) return nullptr;
  return new MediaViewer(window, media);
}

QCoro::Task<> showMediaViewer(QWidget* context, MediaRef media) {
  QPointer<MediaViewer> viewer = openMediaViewer(context, media);
  if (!viewer) co_return;
  co_await qCoro(viewer.data(), &ModalOverlay::closed);
}
