#include "platform/desktop_url_launcher.h"

#include <QDesktopServices>
#include <QFileInfo>

#include "core/navigation/open_url.h"

QCoro::Task<bool> DesktopUrlLauncher::launch(QUrl url, LaunchMode) {
  if (!isLaunchAllowed(url)) co_return false;
  co_return QDesktopServices::openUrl(launchableUrl(url));
}

QCoro::Task<bool> DesktopUrlLauncher::openFile(QString path) {
  const QFileInfo info(path);
  if (!info.isAbsolute() || !info.isFile()) co_return false;
  co_return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}
