/*
 * Gives each turn a start offset, either its own or one worked out from its place among the
 * transcript's characters.
 */
#include "features/calls/domain/turn_times.h"

#include <algorithm>
#include <cmath>

QList<qint64> turnTimes(const QList<CallTurn>& turns, std::optional<qint64> durationSeconds) {
  QList<qint64> times;
  times.reserve(turns.size());
  const bool allTimed = !turns.isEmpty() && std::all_of(turns.begin(), turns.end(),
                                                        [](const CallTurn& t) { return t.at; });
  if (allTimed) {
    for (const CallTurn& turn : turns) times.append(*turn.at);
    return times;
  }
  qint64 total = 0;
  for (const CallTurn& turn : turns) total += turn.text.size();
  const double length = double(std::clamp<qint64>(durationSeconds.value_or(0), 0, kMaxCallSeconds));
  qint64 before = 0;
  // Turns of 10, 30 and 20 characters in a 60-second call start at 0, 10 and 40. Without any text
  // each gets 0, which also avoids dividing by zero.
  for (const CallTurn& turn : turns) {
    // before ≤ total, so the time stays within the call's length.
    times.append(total == 0 ? 0 : qint64(std::floor(length * double(before) / double(total))));
    before += turn.text.size();
  }
  return times;
}
