#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

#include "core/di/provider_container.h"
#include "records/upi_request.h"

class QWidget;

// The UPI apps the payment block offers (every app of the platform's list).
extern const Provider<QList<UpiApp>> upiAppsProvider;

using UpiLinkCheck = std::function<QCoro::Task<bool>(QUrl)>;
// Whether an installed application can open a link: the URL launcher's check.
extern const Provider<UpiLinkCheck> upiProbeProvider;
// Opens a UPI link in the application that handles it, never a browser; whether it opened.
extern const Provider<UpiLinkCheck> upiLauncherProvider;

// How the site's own payment QR code is drawn: the captured browser frame with that id, fitted
// and centred, and the same frame in a page the user can zoom into. The browser feature draws
// frames and fills this at start-up; until then the box stays white.
struct PaymentFrameViews {
  using Make = std::function<QWidget*(const QString& frameId, const QString& url, QWidget* parent)>;
  Make picture;   // the frame as stored, fitted inside its parent
  Make zoomable;  // the frame in a zoomable page, with no tap or drag of its own
};
extern const Provider<PaymentFrameViews> paymentFrameViewsProvider;
