#pragma once

#include <QUrl>

// Whether we may fetch from a URL: https anywhere, plain http only to this machine and only in
// development builds. Everything else (file:, qrc:, data:, other hosts over http) is refused.
bool isFetchAllowed(const QUrl& url);
bool isLoopbackHost(const QString& host);

// Whether the host is "localhost" or an address of this machine or of a network behind it:
// loopback, private and shared ranges, link-local, unique-local IPv6, multicast and the like,
// written in any form the resolver reads (2130706433 is 127.0.0.1).
bool isLocalNetworkHost(const QString& host);

// Whether a picture or a file may be fetched from a link that came from outside (a message, a
// card, a redirect): as isFetchAllowed, and outside development builds never from a local
// network address, where such a link would reach a router's page or a cloud host's own
// metadata service from the user's machine.
bool isOutsideFetchAllowed(const QUrl& url);
bool isOutsideFetchAllowed(const QUrl& url, bool developmentBuild);
