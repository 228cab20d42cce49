#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/platform/url_launcher.h"

class QWidget;

// Where a link is opened from: a screen. The widget layer implements it; a launch answers later,
// when the screen may be gone, so the context is shared and says whether it is still shown.
class LinkContext {
 public:
  virtual ~LinkContext() = default;
  virtual bool mounted() const = 0;
  // The provider container the screen lives in, or null.
  virtual ProviderContainer* container() const = 0;
  // A short message to the user (the toast of showMessage).
  virtual void showMessage(const QString& text) = 0;
  // Pushes an in-app location on the router.
  virtual void push(const QString& location) = 0;
  // The widget that sheets, dialogs and toasts of this screen open over; null when it has none
  // or is gone.
  virtual QWidget* widget() const { return nullptr; }
};

inline constexpr auto kInvalidLinkText = "That link isn't valid.";
inline constexpr auto kCouldNotOpenText = "Couldn't open ";

// Whether we hand a URL to the system: https anywhere, plain http only to this machine in
// development builds, mailto and tel with an address or number, sms with a number ("+" and
// digits). Nothing else (file:, data:, javascript:, other applications' schemes) leaves the
// application.
bool isLaunchAllowed(const QUrl& url);
// The URL as it is handed to the system. A mailto link keeps only the fields of the message
// (to, cc, bcc, subject, body): some mail programs act on others, such as attaching a file.
QUrl launchableUrl(const QUrl& url);
// The link, trimmed and parsed, when it may be opened outside the application, as
// launchableUrl hands it over.
std::optional<QUrl> externalUri(const QString& link);

using LaunchFunction = std::function<QCoro::Task<bool>(QUrl, LaunchMode)>;
// Opens a link with the given launch function; a Gmail message link opens as its web link, in
// the in-app browser view when it carries a search text.
QCoro::Task<bool> launchAppFirst(QUrl url, LaunchFunction launch);

// Opens a link from a screen: the in-app mail screen for a Gmail message when that screen is
// switched on, else the system's handler. Shows "That link isn't valid." for a link it will not
// open and "Couldn't open …" when the launch fails; answers whether it opened.
QCoro::Task<bool> openExternalUrl(std::shared_ptr<LinkContext> context, QString link);
// Launches a validated URL outside the application.
QCoro::Task<bool> openInGmail(std::shared_ptr<LinkContext> context, QUrl url);
void openMailScreen(LinkContext& context, const QString& id,
                    const std::optional<QString>& mailbox = std::nullopt);

// Whether Gmail message links open the in-app mail screen. Start-up binds it to follow the
// signed-in user's mail-view switch.
extern const Provider<bool> mailScreenOnProvider;

using LinkOpener = std::function<QCoro::Task<bool>(std::shared_ptr<LinkContext>, QUrl)>;
// The Gmail link opener the mail screen uses.
extern const Provider<LinkOpener> gmailOpenerProvider;

// Opens an outside link from a screen and answers whether it opened.
using UrlOpener =
    std::function<QCoro::Task<bool>(std::shared_ptr<LinkContext> context, QString link)>;
// The function screens open outside links through (openExternalUrl), so tests can replace it.
extern const Provider<UrlOpener> urlOpenerProvider;
