/*
 * Supplies the two ways a payment card shows a captured frame, so its side needs no more than a
 * frame id, a page address and a parent. Both factories pack the two strings into a BrowserFrame
 * and ask for it at the original width. One returns a picture with rounded corners fitted in its
 * box, the other a ZoomablePage.
 */
#include "features/browser/presentation/widgets/payment_frame_views.h"

#include "features/browser/domain/browser_frame.h"
#include "features/browser/presentation/widgets/brivo_frame_image.h"
#include "features/browser/presentation/widgets/zoomable_page.h"
#include "features/tasks/presentation/providers/payment_providers.h"

namespace {
// The corners of the payment card's QR box.
constexpr qreal kPaymentBoxRadius = 14;

// Sets just the id and the address; the other fields keep the defaults of BrowserFrame.
BrowserFrame frameOf(const QString& frameId, const QString& url) {
  BrowserFrame frame;
  frame.frameId = frameId;
  frame.url = url;
  return frame;
}
}  // namespace

QWidget* paymentFramePicture(const std::optional<BrowserFrame>& frame, QWidget* parent) {
  // The code must stay readable: the picture is the frame as stored, never a smaller copy.
  auto* picture =
      new BrivoFrameImage(frame, FrameWidth::original, BrivoFrameImage::Fit::contain, parent);
  picture->setCornerRadius(kPaymentBoxRadius);
  return picture;
}

Binding paymentFrameViewsBinding() {
  return bindWith(paymentFrameViewsProvider, [](Ref&) {
    auto views = std::make_shared<PaymentFrameViews>();
    views->picture = [](const QString& frameId, const QString& url, QWidget* parent) -> QWidget* {
      return paymentFramePicture(frameOf(frameId, url), parent);
    };
    views->zoomable = [](const QString& frameId, const QString& url, QWidget* parent) -> QWidget* {
      return new ZoomablePage(frameOf(frameId, url), FrameWidth::original, parent);
    };
    return views;
  });
}
