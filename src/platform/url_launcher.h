#pragma once

#include <qcoro/qcorotask.h>

#include <QUrl>
#include <memory>
#include <stdexcept>

#include "core/di/provider_container.h"

// How a launched link is shown: by the system's handler for it (a browser for web links), or in
// a browser view inside the application where the platform has one.
enum class LaunchMode { externalApplication, inAppBrowserView };

// The system's URL launcher: web, mail and phone links.
class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // Whether the link was handed over. Never throws for a link it will not open.
  virtual QCoro::Task<bool> launch(QUrl url, LaunchMode mode) = 0;
};

// QDesktopServices. There is no in-app browser view on the desktop, so both modes go to the
// system's handler; links with a scheme we do not launch are refused.
class DesktopUrlLauncher final : public UrlLauncher {
 public:
  QCoro::Task<bool> launch(QUrl url, LaunchMode mode) override;
};

// The launcher the runner registered; start-up binds it, tests bind fakes.
inline const Provider<UrlLauncher> urlLauncherProvider([](Ref&) -> std::shared_ptr<UrlLauncher> {
  throw std::logic_error("urlLauncherProvider must be overridden");
});
