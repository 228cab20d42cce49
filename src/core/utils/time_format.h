#pragma once

#include <QDateTime>
#include <QString>

#include "core/utils/clock.h"

// Short labels for an instant, written in the clock's local zone and relative to its now. An
// invalid instant gives the empty text.

// List rows: 09:07 today (or on a later day), Yesterday, the weekday within a week, else 5 Mar.
QString shortTime(const QDateTime& instant, const Clock& clock);
// 09:07 on today's date, else 5 Mar · 09:07.
QString clockLabel(const QDateTime& instant, const Clock& clock);
// Just now, 3m ago, 5h ago, Yesterday, 4d ago, else 5 Mar.
QString ageLabel(const QDateTime& instant, const Clock& clock);
// 5 Mar, 09:07.
QString dateTimeLabel(const QDateTime& instant, const Clock& clock);
// Today, 09:07; Yesterday, 09:07; else 5 Mar, 09:07.
QString receivedLabel(const QDateTime& instant, const Clock& clock);
// Sun, Dec 13: a day named without its time, as a fact of a saved sign-in shows it.
QString weekdayDateLabel(const QDateTime& instant, const Clock& clock);

// The pieces the labels are made of, shared with other date texts.
QString monthName(int month);            // 1 = Jan
QString weekdayName(int dayOfWeek);      // 1 = Mon
QString hourMinute(const QTime& time);   // 09:07
QString fullMonthName(int month);        // 1 = January
QString fullWeekdayName(int dayOfWeek);  // 1 = Monday
// 8:05 PM, 12:00 AM, 12:30 PM, for the texts that say a time as people say it (a routine's
// schedule, a day's plan); every other time is 09:07.
QString clock12(const QTime& time);
