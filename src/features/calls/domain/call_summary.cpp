/*
 * Decides whether a call's summary may still arrive.
 */
#include "features/calls/domain/call_summary.h"

bool awaitsSummary(const PhoneCall& call, const QDateTime& now) {
  if (!call.isFinished() || !call.endedAt) return false;
  if (call.summary && !call.summary->trimmed().isEmpty()) return false;
  // An end time ahead of `now` gives a negative difference, which still counts as waiting.
  return call.endedAt->secsTo(now) < kSummaryWaitSeconds;
}
