#pragma once

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "core/utils/clock.h"
#include "features/browser/domain/browser_frame.h"
#include "features/browser/presentation/providers/frame_pictures.h"

class BrivoMascot;

// A remote-browser frame on screen. It keeps the last good picture and swaps to a newer frame
// only once that one is downloaded and decoded; one download runs at a time, each starts at
// least 500 ms after the previous one started, and only the newest wanted frame is fetched next.
// A frame that fails is skipped and the previous picture stays. Before the first picture, a
// placeholder (the browsing mascot, or a broken picture when the first frame failed).
class BrivoFrameImage final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kZoomWidth = 1200;
  static constexpr Clock::Duration kGate{500};

  enum class Fit { width, contain };

  explicit BrivoFrameImage(std::optional<BrowserFrame> frame, FrameWidth width = FrameWidth::screen,
                           Fit fit = Fit::width, QWidget* parent = nullptr);
  ~BrivoFrameImage() override;

  // Asks for the frame's picture; the one shown stays until it arrives.
  void setFrame(std::optional<BrowserFrame> frame);
  void setCornerRadius(qreal radius);

  // The served width for a logical width at a device pixel ratio: the first of 400, 800 and 1200
  // that covers it (1200 at most); none for a width under one pixel.
  static std::optional<int> servedWidthFor(double logicalWidth, double devicePixelRatio);
  // The address with "?w=" (or "&w=" after an existing query) and the width; unchanged without.
  static QString withWidth(const QString& address, std::optional<int> width);
  // The frame's address on the service with the width its class asks for; `screenWidth` and
  // `devicePixelRatio` describe the window, none when unknown.
  static QString addressOf(const BrowserFrame& frame, FrameWidth width, const QString& baseUrl,
                           std::optional<double> screenWidth, double devicePixelRatio);

  // What is drawn and fetched, by address.
  std::optional<QString> shownAddress() const;
  std::optional<QString> loadingAddress() const;
  bool hasPicture() const { return !picture_.isNull(); }
  bool isBroken() const { return broken_; }
  const QImage& picture() const { return picture_; }
  // Where the picture is drawn, in this widget's coordinates (empty without one).
  QRectF pictureRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  std::optional<FramePictureRequest> requestFor(const BrowserFrame& frame) const;
  void want();
  void advance();
  void start(const FramePictureRequest& request);
  static QCoro::Task<> fetch(QPointer<BrivoFrameImage> self,
                             std::shared_ptr<FramePictures> pictures, FramePictureRequest request);
  void loaded(const FramePictureRequest& request, std::optional<QImage> image);
  void syncPlaceholder();

  std::optional<BrowserFrame> frame_;
  FrameWidth width_;
  Fit fit_;
  qreal radius_ = 0;
  std::optional<FramePictureRequest> shown_;
  std::optional<FramePictureRequest> wanted_;
  std::optional<FramePictureRequest> loading_;
  // The last request that failed: not asked for again.
  std::optional<FramePictureRequest> failed_;
  QImage picture_;
  // The picture at the size it was last drawn at, when that is smaller than decoded.
  QImage scaled_;
  bool broken_ = false;
  TimerHandle gate_;
  BrivoMascot* mascot_ = nullptr;
};
