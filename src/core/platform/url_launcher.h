#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>
#include <memory>

#include "core/di/provider.h"

// How a launched link is shown: by the system's handler for it (a browser for web links), or in
// a browser view inside the application where the platform has one.
enum class LaunchMode { externalApplication, inAppBrowserView };

// The system's URL launcher: web, mail and phone links.
class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // Whether the link was handed over. Never throws for a link it will not open.
  virtual QCoro::Task<bool> launch(QUrl url, LaunchMode mode) = 0;
  // Opens a file of ours with the desktop's default application for its kind. The caller vouches
  // for the file (its own, in its private folder, of a kind it knows). Whether it was handed over.
  virtual QCoro::Task<bool> openFile(QString path);
  // Whether some installed application handles the link's scheme. A launcher that cannot tell
  // answers false.
  virtual QCoro::Task<bool> canLaunch(QUrl url);
  // Hands a UPI payment link (see isPaymentAppLink) to the application that handles it, never a
  // browser; any other link is refused. Whether it was handed over.
  virtual QCoro::Task<bool> launchPaymentApp(QUrl url);
};

// Whether the link is one the UPI apps take: upi: itself or the scheme of one of the apps a
// payment is handed to. Only the payment block launches these; the general opener refuses them.
bool isPaymentAppLink(const QUrl& url);

// The launcher the runner registered; start-up binds it. The default opens nothing and says so.
extern const Provider<UrlLauncher> urlLauncherProvider;
