#include "platform/desktop_url_launcher.h"

#include <QDesktopServices>

#include "core/navigation/open_url.h"

QCoro::Task<bool> DesktopUrlLauncher::launch(QUrl url, LaunchMode) {
  if (!isLaunchAllowed(url)) co_return false;
  co_return QDesktopServices::openUrl(url);
}
