#pragma once

#include <memory>

#include "core/platform/url_launcher.h"
#include "platform/scheme_handlers.h"

// QDesktopServices. There is no in-app browser view on the desktop, so both modes go to the
// system's handler; links with a scheme we do not launch are refused.
class DesktopUrlLauncher final : public UrlLauncher {
 public:
  explicit DesktopUrlLauncher(std::shared_ptr<SchemeHandlers> handlers = desktopSchemeHandlers());
  QCoro::Task<bool> launch(QUrl url, LaunchMode mode) override;
  QCoro::Task<bool> openFile(QString path) override;
  // Asks the desktop for the default handler of the scheme.
  QCoro::Task<bool> canLaunch(QUrl url) override;
  // Starts the scheme's default handler with the link, unless that handler is a web browser.
  QCoro::Task<bool> launchPaymentApp(QUrl url) override;

 private:
  std::shared_ptr<SchemeHandlers> handlers_;
};
