/*
 * Translates between cron text and a weekday set with an hour and minute, and words that time for
 * display. cronTime reads: it checks the fields and gives nothing as soon as one is unacceptable,
 * and describeCron then falls back to the raw text. cronFor writes, and takes hour and minute as
 * given, so its callers must pass values in range. A QSet has no order, so days are sorted before
 * they become text.
 */
#include "features/settings/domain/cron_schedule.h"

#include <algorithm>

namespace {

// Built on first use and then shared; weekday n sits at index n - 1.
const QStringList& dayNames() {
  static const QStringList names{QStringLiteral("Monday"),    QStringLiteral("Tuesday"),
                                 QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
                                 QStringLiteral("Friday"),    QStringLiteral("Saturday"),
                                 QStringLiteral("Sunday")};
  return names;
}

std::optional<int> integer(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  return ok ? std::optional<int>(value) : std::nullopt;
}

// The day-of-week field as weekdays 1 to 7; nothing when any piece of it is unreadable.
std::optional<QSet<int>> cronWeekdays(const QString& field) {
  if (field == QLatin1String("*")) return QSet<int>{1, 2, 3, 4, 5, 6, 7};
  QSet<int> days;
  for (const QString& piece : field.split(QLatin1Char(','))) {
    const QStringList parts = piece.split(QLatin1Char('-'));
    if (parts.size() > 2) return std::nullopt;
    const std::optional<int> start = integer(parts[0]);
    // A single day is handled as a range of one, so "3" runs through the loop as 3 to 3.
    const std::optional<int> end = parts.size() == 2 ? integer(parts[1]) : start;
    if (!start || !end) return std::nullopt;
    // These three tests bound both ends, as a start no later than an end of at most 7 is in range
    // too. "5-7" passes; "6-1" is refused, since ranges don't wrap round the week.
    if (*start < 0 || *end > 7 || *end < *start) return std::nullopt;
    // Sunday is stored as 7 whichever way it is written: "0-2" gives 7, 1, 2, and "0,7" gives one
    // day.
    for (int day = *start; day <= *end; ++day) days.insert(day == 0 ? 7 : day);
  }
  return days;
}

QList<int> sorted(const QSet<int>& days) {
  QList<int> out(days.begin(), days.end());
  std::sort(out.begin(), out.end());
  return out;
}

QString clockText(int hour, int minute) {
  // Hours 0 and 12 both show as 12: 0 is 12 AM, 12 is 12 PM, 13 is 1 PM.
  const int twelve = hour % 12 == 0 ? 12 : hour % 12;
  return QStringLiteral("%1:%2 %3")
      .arg(twelve)
      .arg(minute, 2, 10, QLatin1Char('0'))
      .arg(hour >= 12 ? QStringLiteral("PM") : QStringLiteral("AM"));
}

// Needs sorted days without duplicates, since the weekday and weekend cases compare lists element
// by element.
QString daysText(const QList<int>& days) {
  if (days.size() == 7) return QStringLiteral("Every day");
  if (days == QList<int>{1, 2, 3, 4, 5}) return QStringLiteral("Weekdays");
  if (days == QList<int>{6, 7}) return QStringLiteral("Weekends");
  if (days.size() == 1) return QStringLiteral("Every ") + dayName(days.first());
  QStringList names;
  for (int day : days) names << shortDayName(day);
  return names.join(QStringLiteral(", "));
}

}  // namespace

QString dayName(int weekday) {
  return weekday >= 1 && weekday <= 7 ? dayNames()[weekday - 1] : QString();
}

QString shortDayName(int weekday) { return dayName(weekday).left(3); }

std::optional<CronTime> cronTime(const QString& schedule) {
  // simplified() collapses every kind of blank, not only ASCII ones.
  const QStringList fields = schedule.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // The count has to be settled before the fields are indexed below.
  if (fields.size() != 5) return std::nullopt;
  if (fields[2] != QLatin1String("*") || fields[3] != QLatin1String("*")) return std::nullopt;
  const std::optional<int> minute = integer(fields[0]);
  const std::optional<int> hour = integer(fields[1]);
  if (!minute || !hour || *minute < 0 || *minute > 59 || *hour < 0 || *hour > 23)
    return std::nullopt;
  const std::optional<QSet<int>> weekdays = cronWeekdays(fields[4]);
  if (!weekdays) return std::nullopt;
  return CronTime{.weekdays = *weekdays, .hour = *hour, .minute = *minute};
}

QString cronFor(int hour, int minute, const QSet<int>& weekdays) {
  QSet<int> kept;
  for (int day : weekdays)
    if (day >= 1 && day <= 7) kept.insert(day);
  QString dayField = QStringLiteral("*");
  if (!kept.isEmpty() && kept.size() < 7) {
    QSet<int> written;
    // Turns Sunday's 7 into 0 before sorting, so it comes first: Wednesday and Sunday, 3 and 7,
    // become "0,3".
    for (int day : kept) written.insert(day % 7);
    QStringList parts;
    for (int day : sorted(written)) parts << QString::number(day);
    dayField = parts.join(QLatin1Char(','));
  }
  return QStringLiteral("%1 %2 * * %3").arg(minute).arg(hour).arg(dayField);
}

QString describeCron(const QString& schedule) {
  const std::optional<CronTime> time = cronTime(schedule);
  if (!time) return schedule;
  return daysText(sorted(time->weekdays)) + QStringLiteral(" at ") +
         clockText(time->hour, time->minute);
}
