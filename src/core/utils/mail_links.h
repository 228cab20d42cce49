#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Gmail web message links, and links that have an application of their own.

inline constexpr auto kGmailHost = "mail.google.com";
// The query key a Gmail link from the service may carry to pass a search text along.
inline constexpr auto kSearchMarker = "brivo_q";

// One message of the in-app mail screen.
struct MailLinkTarget {
  QString id;
  std::optional<QString> mailbox;

  bool operator==(const MailLinkTarget&) const = default;
};

// A Gmail web message link ("#inbox/…" or "#all/…").
bool isGmailMail(const QUrl& url);
// The search text of the marker, trimmed; nothing when absent or blank.
std::optional<QString> gmailSearchOf(const QUrl& url);
// The link without the search marker; without a query when the marker was its only parameter.
QUrl gmailWebLink(const QUrl& url);
// The message a Gmail link names (a hexadecimal id), and its mailbox when `authuser` is an
// address.
std::optional<MailLinkTarget> mailLinkTarget(const QUrl& url);
// The in-app route of one message.
QString mailScreenPath(const QString& id, const std::optional<QString>& mailbox = std::nullopt);

// An application that has links of its own: its identifier, and the link into it when one is
// known.
struct AppOpen {
  QString appId;
  std::optional<QString> appLink;

  bool operator==(const AppOpen&) const = default;
};
std::optional<AppOpen> appOpenFor(const QUrl& url);
std::optional<QString> youtubeVideoId(const QUrl& url);
// "p1234567890123456" → "1234567890.123456".
std::optional<QString> slackTimestamp(const QString& permalinkPart);

// The last value of a query key, decoded as a form value ("+" is a space), as browsers read it.
std::optional<QString> queryValue(const QUrl& url, const QString& key);
