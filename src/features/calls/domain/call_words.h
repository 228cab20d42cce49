#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

#include "features/calls/domain/phone_call.h"

// The words and numbers the screens show for a call. All pure: "now" is always passed in.

// "Calling…", "Ringing…", "On the call" or "Waiting on you", "Call ended", "Didn't pick up" or
// "The line was busy", "Couldn't connect".
QString callState(const PhoneCall& call);
// The other party's name without trailing blanks and punctuation, its first letter upper-cased,
// no longer than one line can show (textForLines); the number when no name is left.
QString callTitle(const PhoneCall& call);
// The first ASCII letter of the title, upper-cased; "#" for a bare number.
QString callInitial(const PhoneCall& call);
// The trimmed summary of a finished call, else its state.
QString callLine(const PhoneCall& call);
// 0:00, 1:05, 59:59, then 1:00:00; a negative length counts as 0.
QString formatCallLength(qint64 seconds);
// "Today, 9:05", "Yesterday, 23:50", else "3 Mar, 14:30" (with the year when it is not now's),
// both instants taken in the zone.
QString callWhen(const QDateTime& time, const QDateTime& now,
                 const QTimeZone& zone = QTimeZone::systemTimeZone());
// Whether a search finds the call: in its name, note or summary, or by three digits or more in
// a row of its number, however spaced.
bool callMatches(const PhoneCall& call, const QString& query);
// The number to dial for what the user typed: "+" and 8 to 15 digits, 10 digits, the last 10 of
// 11 that start with 0, "+" and 12 digits that start with 91; none otherwise.
std::optional<QString> dialable(const QString& text);
