#pragma once

#include <QList>
#include <optional>

#include "features/calls/domain/phone_call.h"

// One offset in whole seconds per turn: the turns' own times when every turn has one; otherwise
// estimated from how much was said before each turn, spread over the call's length (taken within
// 0 to kMaxCallSeconds).
QList<qint64> turnTimes(const QList<CallTurn>& turns, std::optional<qint64> durationSeconds);
