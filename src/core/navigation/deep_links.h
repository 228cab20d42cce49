#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "core/navigation/route_location.h"

// The in-app path a link of the application's own scheme leads to: its known location, or "/"
// for one the application does not know. None for a link of any other scheme.
std::optional<QString> deepLinkLocation(const QUrl& uri);

// The in-app path of a link of the application's own scheme that the application knows; none for
// an unknown one or another scheme.
std::optional<QString> knownDeepLinkLocation(const QUrl& uri);

// The invitation a join link (brivo://join/<code>, brivo:join/<code>) carries, or none.
std::optional<QString> joinLinkCode(const QUrl& uri);

// The words of a link: its host when not empty, then its non-empty path segments, each decoded.
QStringList linkWords(const QUrl& uri);

// An id that may appear in a link: 1 to 64 ASCII letters, digits, "_" or "-".
bool isValidLinkId(const QString& word);
// An invite code: 4 to 16 ASCII letters, digits, "_" or "-".
bool isValidInviteCode(const QString& word);
