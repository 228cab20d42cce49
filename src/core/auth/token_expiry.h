#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The expiry written in an identity token (its payload's `exp`), in UTC; nothing for anything
// that cannot be read.
std::optional<QDateTime> tokenExpiry(const QString& token);
