#pragma once

#include <optional>

#include "core/di/provider_container.h"

// Binds how a payment card draws the site's own QR code: the captured frame as stored, fitted
// inside its box, and the same frame in a page the user can zoom into.
Binding paymentFrameViewsBinding();

class QWidget;
struct BrowserFrame;
// The captured frame in the payment card's box (the placeholders of a frame picture until it
// arrives); none draws the placeholder of a picture on its way.
QWidget* paymentFramePicture(const std::optional<BrowserFrame>& frame, QWidget* parent);
