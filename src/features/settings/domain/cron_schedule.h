#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// A routine's schedule is a five-field cron text (minute, hour, day of month, month, day of
// week). The client reads and writes one subset: day of month and month "*", a minute and an
// hour, and the day of week "*" or a list of days and ranges (0 and 7 both Sunday). Any other
// schedule is left as it is and shown raw.
//
// Inside the client weekdays run from 1 (Monday) to 7 (Sunday).

struct CronTime {
  QSet<int> weekdays;
  int hour = 0;
  int minute = 0;

  bool operator==(const CronTime&) const = default;
};

// The schedule's days, hour and minute; nothing for a schedule outside the subset.
std::optional<CronTime> cronTime(const QString& schedule);
// The schedule for a time on the given days: every day when none or all seven are given; days
// outside 1 to 7 are dropped. 09:05 on Sundays is "5 9 * * 0".
QString cronFor(int hour, int minute, const QSet<int>& weekdays);
// "Weekdays at 7:30 AM", "Every Wednesday at 12:00 AM", "Mon, Wed, Fri at 12:05 PM"; the schedule
// itself when it is outside the subset.
QString describeCron(const QString& schedule);

// "Monday" … "Sunday" for 1 … 7.
QString dayName(int weekday);
// "Mon" … "Sun".
QString shortDayName(int weekday);
