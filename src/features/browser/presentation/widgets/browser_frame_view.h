#pragma once

#include <QWidget>
#include <optional>

#include "features/browser/domain/browser_frame.h"

class BrivoFrameImage;
class BrivoMascot;
class LiveBadge;
class WaitingDots;

// The height of the framed box: a thumbnail once the run is over, a card while it runs.
enum class BrowserFrameSize { thumb, card };
int browserFrameHeight(BrowserFrameSize size);

// A run's frame in a rounded box ("browser-frame"): the picture fitted to the width from the top,
// or, before there is one, the browsing mascot while live and the waiting dots otherwise; the
// LIVE badge in the corner while live.
class BrowserFrameView final : public QWidget {
  Q_OBJECT
 public:
  static constexpr qreal kRadius = 18;

  explicit BrowserFrameView(std::optional<BrowserFrame> frame = std::nullopt,
                            BrowserFrameSize size = BrowserFrameSize::card, bool live = false,
                            QWidget* parent = nullptr);

  void setInputs(std::optional<BrowserFrame> frame, BrowserFrameSize size, bool live);
  BrivoFrameImage* image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void place();

  std::optional<BrowserFrame> frame_;
  BrowserFrameSize size_;
  bool live_;
  BrivoFrameImage* image_ = nullptr;
  BrivoMascot* mascot_;
  WaitingDots* dots_;
  LiveBadge* badge_;
};
