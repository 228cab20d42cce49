/*
 * Recognises messages that report a call by their fixed wording, and finds the call such a message
 * belongs to by conversation and start time.
 */
#include "features/calls/domain/call_outcome.h"

bool isCallOutcome(const std::optional<QString>& title, const QString& text) {
  return title && title->startsWith(QLatin1String("Call with ")) &&
         !text.startsWith(QLatin1String("Message from "));
}

std::optional<PhoneCall> callForOutcome(const QList<PhoneCall>& calls,
                                        const QString& conversationId, const QDateTime& time) {
  const PhoneCall* found = nullptr;
  for (const PhoneCall& call : calls) {
    if (call.conversationId != conversationId || call.startedAt > time) continue;
    // The strict comparison keeps the earlier list entry when two calls started at the same
    // instant.
    if (!found || call.startedAt > found->startedAt) found = &call;
  }
  return found ? std::optional(*found) : std::nullopt;
}
