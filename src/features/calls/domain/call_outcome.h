#pragma once

#include <QString>
#include <optional>

// Whether a message reports how a phone call went: its title starts with "Call with " and its
// text is not a message passed on from the call.
bool isCallOutcome(const std::optional<QString>& title, const QString& text);
