#include "core/navigation/open_url.h"

#include <QHostAddress>
#include <QRegularExpression>

#include "build_config.h"
#include "core/utils/mail_links.h"

namespace {

bool isLoopback(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

bool mailScreenOn(const LinkContext& context) {
  // Read without listening; a switch that cannot be read counts as off.
  try {
    auto* container = context.container();
    if (!container) return false;
    const auto on = container->read(mailScreenOnProvider);
    return on && *on;
  } catch (const std::exception&) {
    return false;
  }
}

// A phone number and nothing else: digits with the marks people write between them. What the
// system's dialler takes beyond that (line breaks, parameters after ";", a query) is not ours to
// pass on.
bool isPhoneNumber(const QUrl& url) {
  static const QRegularExpression number(QStringLiteral(R"(\A\+?[0-9()\- ]*[0-9][0-9()\- ]*\z)"));
  return !url.hasQuery() && !url.hasFragment() && url.host().isEmpty() &&
         number.match(url.path(QUrl::FullyDecoded)).hasMatch();
}

}  // namespace

bool isLaunchAllowed(const QUrl& url) {
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return !url.host().isEmpty();
  if (scheme == QLatin1String("http"))
    return !url.host().isEmpty() && !build_config::kRelease && isLoopback(url.host());
  if (scheme == QLatin1String("tel")) return isPhoneNumber(url);
  if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
  if (scheme == QLatin1String("sms")) {
    // The number to text, as a hand-off writes it: a leading "+" and digits.
    static const QRegularExpression number(QStringLiteral("^\\+?[0-9]+\\z"));
    return url.host().isEmpty() && number.match(url.path()).hasMatch();
  }
  return false;
}

QUrl launchableUrl(const QUrl& url) {
  if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0 || !url.hasQuery())
    return url;
  static const QStringList kMessageFields{"to", "cc", "bcc", "subject", "body"};
  QStringList kept;
  for (const QString& item : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
    const QString key =
        QUrl::fromPercentEncoding(item.left(item.indexOf(QLatin1Char('='))).toUtf8());
    if (kMessageFields.contains(key, Qt::CaseInsensitive)) kept.append(item);
  }
  QUrl safe = url;
  if (kept.isEmpty())
    safe.setQuery(QString());
  else
    safe.setQuery(kept.join(QLatin1Char('&')), QUrl::StrictMode);
  return safe;
}

std::optional<QUrl> externalUri(const QString& link) {
  const QUrl url(link.trimmed());
  if (!url.isValid() || url.scheme().isEmpty() || !isLaunchAllowed(url)) return std::nullopt;
  return launchableUrl(url);
}

QCoro::Task<bool> launchAppFirst(QUrl url, LaunchFunction launch) {
  // On the desktop no other application is tried before the link itself (see appOpenFor).
  if (!isGmailMail(url)) co_return co_await launch(url, LaunchMode::externalApplication);
  const bool searching = gmailSearchOf(url).has_value();
  co_return co_await launch(gmailWebLink(url), searching ? LaunchMode::inAppBrowserView
                                                         : LaunchMode::externalApplication);
}

QCoro::Task<bool> openInGmail(std::shared_ptr<LinkContext> context, QUrl url) {
  bool opened = false;
  try {
    auto* container = context ? context->container() : nullptr;
    if (!container) throw std::logic_error("no provider container");
    auto launcher = container->read(urlLauncherProvider);
    if (!launcher) throw std::logic_error("no URL launcher");
    // A named function object: GCC 12 destroys a temporary lambda argument twice when the
    // call sits inside co_await.
    LaunchFunction launch = [launcher](QUrl target, LaunchMode mode) {
      return launcher->launch(std::move(target), mode);
    };
    opened = co_await launchAppFirst(url, launch);
  } catch (const std::exception&) {
    // Not opened, for whatever reason: the user is told below and given the link.
    opened = false;
  }
  if (!opened && context && context->mounted())
    context->showMessage(QString::fromUtf8(kCouldNotOpenText) + gmailWebLink(url).toString());
  co_return opened;
}

void openMailScreen(LinkContext& context, const QString& id,
                    const std::optional<QString>& mailbox) {
  context.push(mailScreenPath(id, mailbox));
}

QCoro::Task<bool> openExternalUrl(std::shared_ptr<LinkContext> context, QString link) {
  const auto url = externalUri(link);
  if (!url) {
    if (context && context->mounted()) context->showMessage(QString::fromUtf8(kInvalidLinkText));
    co_return false;
  }
  if (const auto target = mailLinkTarget(*url); target && context && mailScreenOn(*context)) {
    openMailScreen(*context, target->id, target->mailbox);
    co_return true;
  }
  co_return co_await openInGmail(std::move(context), *url);
}

const Provider<UrlOpener> urlOpenerProvider([](Ref&) { return UrlOpener(&openExternalUrl); });

const Provider<bool> mailScreenOnProvider([](Ref&) { return false; });

const Provider<LinkOpener> gmailOpenerProvider([](Ref&) { return LinkOpener(openInGmail); });
