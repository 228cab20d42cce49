#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "features/calls/domain/phone_call.h"

// Whether a message reports how a phone call went: its title starts with "Call with " and its
// text is not a message passed on from the call.
bool isCallOutcome(const std::optional<QString>& title, const QString& text);

// The call an outcome message of the conversation, sent at `time`, speaks about: of the
// conversation's calls that started no later than the message, the latest (the first in the list
// of two that started together); none when no call qualifies.
std::optional<PhoneCall> callForOutcome(const QList<PhoneCall>& calls,
                                        const QString& conversationId, const QDateTime& time);
