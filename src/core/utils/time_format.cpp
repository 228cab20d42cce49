/*
 * Turns instants into label text: the instant and the clock's now are brought into one zone, a
 * wording is chosen where it depends on their distance, and the month, weekday and hour pieces are
 * joined. Distance is counted in calendar days, so a label can change at midnight after only
 * minutes; ageLabel alone looks at elapsed time first and turns to calendar days from 24 hours on.
 * The functions keep no state beyond constant name tables, so they need no order of calls.
 */
#include "core/utils/time_format.h"

#include <array>

namespace {

struct LocalPair {
  QDateTime at;
  QDateTime now;
};

// Reads now once per label, so the tests within that label compare against the same moment even
// when midnight passes meanwhile.
LocalPair inLocalTime(const QDateTime& instant, const Clock& clock) {
  const QTimeZone zone = clock.timeZone();
  return {instant.toTimeZone(zone), clock.now().toTimeZone(zone)};
}

// Calendar days from the instant's local day to today's: a day that is 23 or 25 hours long
// around a clock change still counts as one. Negative for a later day.
qint64 dayDistance(const LocalPair& p) { return p.at.date().daysTo(p.now.date()); }

QString dayMonth(const QDate& date) {
  return QString::number(date.day()) + u' ' + monthName(date.month());
}

}  // namespace

QString monthName(int month) {
  static const std::array<QString, 12> names{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Months count from 1 and the table from 0; a month outside the range, such as the 0 of an
  // invalid QDate, gives a null string instead of reading past the array.
  return month >= 1 && month <= 12 ? names[month - 1] : QString();
}

QString weekdayName(int dayOfWeek) {
  static const std::array<QString, 7> names{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  return dayOfWeek >= 1 && dayOfWeek <= 7 ? names[dayOfWeek - 1] : QString();
}

QString hourMinute(const QTime& time) {
  return QString::asprintf("%02d:%02d", time.hour(), time.minute());
}

QString fullMonthName(int month) {
  static const std::array<QString, 12> names{"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
  return month >= 1 && month <= 12 ? names[month - 1] : QString();
}

QString fullWeekdayName(int dayOfWeek) {
  static const std::array<QString, 7> names{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                            "Friday", "Saturday", "Sunday"};
  return dayOfWeek >= 1 && dayOfWeek <= 7 ? names[dayOfWeek - 1] : QString();
}

QString clock12(const QTime& time) {
  if (!time.isValid()) return QString();
  // Hours 0 and 12 both leave remainder 0 and show as 12; 20 shows as 8.
  const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
  return QStringLiteral("%1:%2 %3")
      .arg(hour)
      .arg(time.minute(), 2, 10, QLatin1Char('0'))
      .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString shortTime(const QDateTime& instant, const Clock& clock) {
  if (!instant.isValid()) return QString();
  const auto p = inLocalTime(instant, clock);
  const qint64 days = dayDistance(p);
  if (days < 1) return hourMinute(p.at.time());
  if (days == 1) return QStringLiteral("Yesterday");
  // Here days is 2 to 6, so the name cannot be today's weekday; at 7 the same weekday comes round
  // again and the date takes over.
  if (days < 7) return weekdayName(p.at.date().dayOfWeek());
  return dayMonth(p.at.date());
}

QString clockLabel(const QDateTime& instant, const Clock& clock) {
  if (!instant.isValid()) return QString();
  const auto p = inLocalTime(instant, clock);
  if (p.at.date() == p.now.date()) return hourMinute(p.at.time());
  return dayMonth(p.at.date()) + QStringLiteral(" · ") + hourMinute(p.at.time());
}

QString ageLabel(const QDateTime& instant, const Clock& clock) {
  if (!instant.isValid()) return QString();
  const auto p = inLocalTime(instant, clock);
  const qint64 elapsedMs = p.at.msecsTo(p.now);
  const qint64 minutes = elapsedMs / 60000;
  // An instant ahead of now gives a negative or zero count and lands here too.
  if (minutes < 1) return QStringLiteral("Just now");
  if (minutes < 60) return QString::number(minutes) + QStringLiteral("m ago");
  const qint64 hours = elapsedMs / 3600000;
  if (hours < 24) return QString::number(hours) + QStringLiteral("h ago");
  const qint64 days = dayDistance(p);
  // A 25-hour day can hold 24 elapsed hours within one date, so a distance of 0 also reads as
  // Yesterday. Monday 23:00 to Wednesday 00:00 is only 25 hours but two dates, giving "2d ago".
  if (days <= 1) return QStringLiteral("Yesterday");
  if (days < 7) return QString::number(days) + QStringLiteral("d ago");
  return dayMonth(p.at.date());
}

QString dateTimeLabel(const QDateTime& instant, const Clock& clock) {
  if (!instant.isValid()) return QString();
  const auto p = inLocalTime(instant, clock);
  return dayMonth(p.at.date()) + QStringLiteral(", ") + hourMinute(p.at.time());
}

QString receivedLabel(const QDateTime& instant, const Clock& clock) {
  if (!instant.isValid()) return QString();
  const auto p = inLocalTime(instant, clock);
  const qint64 days = dayDistance(p);
  const QString time = hourMinute(p.at.time());
  // Tests for exactly 0, so a later day, whose distance is negative, falls through to its date.
  if (days == 0) return QStringLiteral("Today, ") + time;
  if (days == 1) return QStringLiteral("Yesterday, ") + time;
  return dayMonth(p.at.date()) + QStringLiteral(", ") + time;
}

QString weekdayDateLabel(const QDateTime& instant, const Clock& clock) {
  if (!instant.isValid()) return QString();
  const QDate day = inLocalTime(instant, clock).at.date();
  return weekdayName(day.dayOfWeek()) + QStringLiteral(", ") + monthName(day.month()) + u' ' +
         QString::number(day.day());
}
