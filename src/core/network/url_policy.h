#pragma once

#include <QUrl>

// Whether we may fetch from a URL: https anywhere, plain http only to this machine and only in
// development builds. Everything else (file:, qrc:, data:, other hosts over http) is refused.
bool isFetchAllowed(const QUrl& url);
bool isLoopbackHost(const QString& host);
