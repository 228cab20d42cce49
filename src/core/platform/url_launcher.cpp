#include "core/platform/url_launcher.h"

#include <QStringList>

#include "core/utils/log.h"

namespace {

class NoUrlLauncher final : public UrlLauncher {
 public:
  QCoro::Task<bool> launch(QUrl, LaunchMode) override {
    // The link itself is not logged: it may be a signed address.
    logLine(QStringLiteral("[links] no URL launcher is bound; the link was not opened"));
    co_return false;
  }
};

}  // namespace

const Provider<UrlLauncher> urlLauncherProvider([](Ref&) -> std::shared_ptr<UrlLauncher> {
  return std::make_shared<NoUrlLauncher>();
});

QCoro::Task<bool> UrlLauncher::openFile(QString) {
  logLine(QStringLiteral("[links] this launcher opens no files"));
  co_return false;
}

QCoro::Task<bool> UrlLauncher::canLaunch(QUrl) { co_return false; }

QCoro::Task<bool> UrlLauncher::launchPaymentApp(QUrl) {
  logLine(QStringLiteral("[links] this launcher opens no payment apps"));
  co_return false;
}

bool isPaymentAppLink(const QUrl& url) {
  // upi: and the schemes of Google Pay, PhonePe, Paytm and CRED.
  static const QStringList kSchemes{"upi", "tez", "phonepe", "paytmmp", "credpay"};
  return url.isValid() && kSchemes.contains(url.scheme().toLower());
}
