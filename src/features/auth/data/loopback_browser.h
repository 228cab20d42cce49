#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/utils/clock.h"
#include "core/utils/coded_error.h"

// A failure of the loopback browser the flow understands: "PORT_BUSY", "NO_BROWSER" or
// "CANCELED".
class LoopbackError : public CodedError {
 public:
  using CodedError::CodedError;
};

// Opens Google's page in the system browser and waits, on a small HTTP server on 127.0.0.1, for
// the browser to be sent back with the answer.
class LoopbackBrowser {
 public:
  // Opens a URL in the system browser; answers whether it could.
  using Opener = std::function<QCoro::Task<bool>(QUrl)>;
  using Focus = std::function<void()>;

  static constexpr std::chrono::seconds kWaitLimit{900};
  // A browser's request head is well under this; more is not a browser coming back.
  static constexpr qsizetype kRequestCap = 8 * 1024;
  // Browsers open spare connections they may never use; those are dropped after this long.
  static constexpr std::chrono::seconds kIdleLimit{10};

  LoopbackBrowser(Opener open, Focus bringToFront, std::shared_ptr<Clock> clock)
      : open_(std::move(open)), bringToFront_(std::move(bringToFront)), clock_(std::move(clock)) {}

  // The full URL the browser was sent back to.
  QCoro::Task<QString> call(QString authorizationUrl, QString redirectUri);

 private:
  Opener open_;
  Focus bringToFront_;
  std::shared_ptr<Clock> clock_;
};
