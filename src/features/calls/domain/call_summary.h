#pragma once

#include <QDateTime>

#include "features/calls/domain/phone_call.h"

// How long after a call's end its summary is still waited for.
inline constexpr qint64 kSummaryWaitSeconds = 180;

// Whether a summary is still expected: the call is finished, has an end time less than 180 s
// before now, and no summary (blank counts as none).
bool awaitsSummary(const PhoneCall& call, const QDateTime& now);
