#pragma once

#include "core/di/provider_container.h"

// Binds how a payment card draws the site's own QR code: the captured frame as stored, fitted
// inside its box, and the same frame in a page the user can zoom into.
Binding paymentFrameViewsBinding();
