#pragma once

#include "core/platform/url_launcher.h"

// QDesktopServices. There is no in-app browser view on the desktop, so both modes go to the
// system's handler; links with a scheme we do not launch are refused.
class DesktopUrlLauncher final : public UrlLauncher {
 public:
  QCoro::Task<bool> launch(QUrl url, LaunchMode mode) override;
  QCoro::Task<bool> openFile(QString path) override;
};
