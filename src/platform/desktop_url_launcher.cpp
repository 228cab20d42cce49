#include "platform/desktop_url_launcher.h"

#include <QDesktopServices>
#include <QFileInfo>

#include "core/navigation/open_url.h"
#include "core/utils/log.h"

DesktopUrlLauncher::DesktopUrlLauncher(std::shared_ptr<SchemeHandlers> handlers)
    : handlers_(std::move(handlers)) {}

QCoro::Task<bool> DesktopUrlLauncher::launch(QUrl url, LaunchMode) {
  if (!isLaunchAllowed(url)) co_return false;
  const QString scheme = url.scheme().toLower();
  // A text or a call goes to the application the desktop names for it: without one the desktop's
  // opener would take the link and fail out of sight, and the user would never hear of it.
  if (scheme == QLatin1String("sms") || scheme == QLatin1String("tel")) {
    auto handler = handlers_->defaultFor(scheme);
    if (!handler) {
      logLine(QStringLiteral("[links] no application opens %1: links").arg(scheme));
      co_return false;
    }
    co_return handler->launch(launchableUrl(url));
  }
  co_return QDesktopServices::openUrl(launchableUrl(url));
}

QCoro::Task<bool> DesktopUrlLauncher::openFile(QString path) {
  const QFileInfo info(path);
  if (!info.isAbsolute() || !info.isFile()) co_return false;
  co_return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

QCoro::Task<bool> DesktopUrlLauncher::canLaunch(QUrl url) {
  if (!url.isValid()) co_return false;
  co_return handlers_->defaultFor(url.scheme()) != nullptr;
}

QCoro::Task<bool> DesktopUrlLauncher::launchPaymentApp(QUrl url) {
  if (!isPaymentAppLink(url)) co_return false;
  // The handler that is checked is the one started: a payment link never reaches a browser,
  // which would send it (and the payee in it) to whatever site claims the scheme.
  auto handler = handlers_->defaultFor(url.scheme());
  if (!handler) {
    logLine(QStringLiteral("[links] no application opens %1: links").arg(url.scheme()));
    co_return false;
  }
  if (handler->isWebBrowser()) {
    logLine(QStringLiteral("[links] %1: links go to a web browser (%2); the payment link was not "
                           "opened")
                .arg(url.scheme(), handler->id()));
    co_return false;
  }
  co_return handler->launch(url);
}
