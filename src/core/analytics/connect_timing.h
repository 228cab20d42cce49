#pragma once

#include <QDateTime>
#include <optional>

#include "core/utils/json_types.h"

// The timing properties of a connect flow: how long it took (when its start is known) and, for
// a connection that succeeded, when it happened, also as person properties.
Json connectTiming(bool succeeded, const QDateTime& now,
                   const std::optional<QDateTime>& start = std::nullopt);
