/*
 * Compares the text of the label functions with tables of expected strings, under a fake clock
 * that stands at 10:00 in Berlin. A label is worked out from an instant together with the clock's
 * time and zone, and the distance between days is counted in local calendar days. Further tests
 * cover a change of zone, invalid input, the 12-hour clock and the names of days and months.
 */
#include "core/utils/time_format.h"

#include <gtest/gtest.h>

#include "fake_clock.h"

namespace {

// Berlin moved its clocks forward at 02:00 on Sunday 29 March 2026, so the local day before
// "now" is 23 hours long: labels that count days in hours, or work in UTC, go wrong here.
const QTimeZone kBerlin("Europe/Berlin");
// The order of kBerlin, kNow and kCases matters: objects at namespace scope are initialised from
// top to bottom within a file, and each of these uses the ones before it.
const QDateTime kNow(QDate(2026, 3, 30), QTime(10, 0), kBerlin);  // Monday, 08:00 UTC

// The year is fixed to that of kNow, so rows from 2025 and rows given in UTC build their QDateTime
// themselves.
QDateTime local(int month, int day, int hour, int minute, int second = 0) {
  return QDateTime(QDate(2026, month, day), QTime(hour, minute, second), kBerlin);
}

struct LabelCase {
  const char* name;
  // A plain function pointer lets one table hold rows for all the labels that take an instant and
  // a clock. clock12() takes only a QTime and has its own table below.
  QString (*label)(const QDateTime&, const Clock&);
  QDateTime instant;
  const char* expected;
};

class TimeLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(TimeLabels, ReadsInTheClocksZone) {
  FakeClock clock(kNow, kBerlin);
  EXPECT_EQ(GetParam().label(GetParam().instant, clock), GetParam().expected);
}

// shortTime gives the time for today and for tomorrow, a weekday for two to six days ago and a
// date from seven: 23 March was a Monday too, so "Mon" would be unclear. ageLabel rounds down, so
// 59 seconds is still "Just now", and after the hours it counts calendar days: noon on 28 March is
// less than 48 hours ago yet reads "2d ago". clockLabel compares the whole date, so the same day
// last year is not today. receivedLabel dates tomorrow in full, unlike shortTime.
const LabelCase kCases[] = {
    {"ShortTimeEarlierToday", shortTime, local(3, 30, 0, 5), "00:05"},
    // 23:30 UTC on Sunday is already Monday in Berlin.
    {"ShortTimeLocalMidnightNotUtc", shortTime,
     QDateTime(QDate(2026, 3, 29), QTime(23, 30), QTimeZone::utc()), "01:30"},
    {"ShortTimeLaterToday", shortTime, local(3, 30, 22, 15), "22:15"},
    {"ShortTimeTomorrow", shortTime, local(3, 31, 8, 0), "08:00"},
    {"ShortTimeYesterdayAcrossTheClockChange", shortTime, local(3, 29, 0, 30), "Yesterday"},
    {"ShortTimeTwoDaysAgoIsAWeekday", shortTime, local(3, 28, 12, 0), "Sat"},
    {"ShortTimeSixDaysAgo", shortTime, local(3, 24, 12, 0), "Tue"},
    {"ShortTimeAWeekAgo", shortTime, local(3, 23, 12, 0), "23 Mar"},
    {"ShortTimeLastYear", shortTime, QDateTime(QDate(2025, 3, 5), QTime(9, 7), kBerlin), "5 Mar"},

    {"ClockLabelToday", clockLabel, local(3, 30, 9, 7), "09:07"},
    {"ClockLabelSameTimeAYearAgo", clockLabel, QDateTime(QDate(2025, 3, 30), QTime(10, 0), kBerlin),
     "30 Mar · 10:00"},
    {"ClockLabelYesterday", clockLabel, local(3, 29, 23, 59), "29 Mar · 23:59"},

    {"AgeLabelFuture", ageLabel, local(3, 30, 11, 0), "Just now"},
    {"AgeLabel59Seconds", ageLabel, local(3, 30, 9, 59, 1), "Just now"},
    {"AgeLabelOneMinute", ageLabel, local(3, 30, 9, 59), "1m ago"},
    {"AgeLabel59Minutes", ageLabel, local(3, 30, 9, 1), "59m ago"},
    {"AgeLabelOneHour", ageLabel, local(3, 30, 9, 0), "1h ago"},
    // 23 h 59 min of real time: the clock change makes this 09:01 local on Sunday.
    {"AgeLabel23Hours59Minutes", ageLabel, kNow.addSecs(-(23 * 3600 + 59 * 60)), "23h ago"},
    {"AgeLabelYesterday", ageLabel, local(3, 29, 9, 0), "Yesterday"},
    {"AgeLabelTwoDays", ageLabel, local(3, 28, 12, 0), "2d ago"},
    {"AgeLabelSixDays", ageLabel, local(3, 24, 12, 0), "6d ago"},
    {"AgeLabelAWeek", ageLabel, local(3, 23, 12, 0), "23 Mar"},

    {"DateTimeLabel", dateTimeLabel, local(3, 5, 9, 7), "5 Mar, 09:07"},
    {"DateTimeLabelUtcInstant", dateTimeLabel,
     QDateTime(QDate(2026, 7, 31), QTime(23, 30), QTimeZone::utc()), "1 Aug, 01:30"},

    {"ReceivedToday", receivedLabel, local(3, 30, 0, 1), "Today, 00:01"},
    {"ReceivedYesterday", receivedLabel, local(3, 29, 3, 30), "Yesterday, 03:30"},
    {"ReceivedEarlier", receivedLabel, local(3, 28, 23, 0), "28 Mar, 23:00"},
    {"ReceivedLaterDay", receivedLabel, local(3, 31, 9, 0), "31 Mar, 09:00"},

    {"WeekdayDate", weekdayDateLabel, local(3, 5, 9, 7), "Thu, Mar 5"},
    // 23:30 UTC on Sunday is already Monday in Berlin: the day is the local one.
    {"WeekdayDateLocalDay", weekdayDateLabel,
     QDateTime(QDate(2026, 3, 29), QTime(23, 30), QTimeZone::utc()), "Mon, Mar 30"},
    {"WeekdayDateLastYear", weekdayDateLabel, QDateTime(QDate(2025, 12, 13), QTime(9, 0), kBerlin),
     "Sat, Dec 13"},
};

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, TimeLabels, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimeLabelsZone, FollowsTheClocksZoneWhenItChanges) {
  // 07:30 UTC is 09:30 in Berlin at UTC+2 and 03:30 in New York at UTC-4, both on summer time by
  // this date.
  const QDateTime instant(QDate(2026, 3, 30), QTime(7, 30), QTimeZone::utc());
  FakeClock clock(kNow, kBerlin);
  EXPECT_EQ(dateTimeLabel(instant, clock), "30 Mar, 09:30");
  clock.setTimeZone(QTimeZone("America/New_York"));
  EXPECT_EQ(dateTimeLabel(instant, clock), "30 Mar, 03:30");
  EXPECT_EQ(shortTime(instant, clock), "03:30");
}

// A default QDateTime or QTime is invalid, and each function answers it with empty text instead of
// a made-up date or time.
TEST(TimeLabelsZone, InvalidInstantGivesEmptyText) {
  FakeClock clock(kNow, kBerlin);
  for (auto label :
       {shortTime, clockLabel, ageLabel, dateTimeLabel, receivedLabel, weekdayDateLabel})
    EXPECT_EQ(label(QDateTime(), clock), QString());
  EXPECT_EQ(clock12(QTime()), QString());
}

struct Clock12Case {
  QTime time;
  const char* shown;
};

class TwelveHourClock : public ::testing::TestWithParam<Clock12Case> {};

// Midnight and noon are where a 12-hour clock goes wrong: 0 and 12 both read as 12.
TEST_P(TwelveHourClock, ReadsAsAPersonSaysIt) {
  EXPECT_EQ(clock12(GetParam().time), GetParam().shown);
}

// 20:05 becomes 20 - 12 = 8 and reads "8:05 PM", while 00:05 reads "12:05 AM". The hour has no
// leading zero, but the minutes keep theirs.
INSTANTIATE_TEST_SUITE_P(
    Times, TwelveHourClock,
    ::testing::Values(Clock12Case{QTime(0, 0), "12:00 AM"}, Clock12Case{QTime(0, 5), "12:05 AM"},
                      Clock12Case{QTime(8, 5), "8:05 AM"}, Clock12Case{QTime(11, 59), "11:59 AM"},
                      Clock12Case{QTime(12, 0), "12:00 PM"}, Clock12Case{QTime(12, 30), "12:30 PM"},
                      Clock12Case{QTime(20, 5), "8:05 PM"},
                      Clock12Case{QTime(23, 59), "11:59 PM"}));

TEST(DateNames, FullAndShortNamesAgreeAndRefuseWhatIsNoDay) {
  // Days count from 1 for Monday to 7 for Sunday, as in QDate::dayOfWeek(). The short name has to
  // be the first three letters of the full one.
  for (int day = 1; day <= 7; ++day)
    EXPECT_EQ(fullWeekdayName(day).left(3), weekdayName(day)) << day;
  for (int month = 1; month <= 12; ++month)
    EXPECT_EQ(fullMonthName(month).left(3), monthName(month)) << month;
  EXPECT_EQ(fullWeekdayName(1), "Monday");
  EXPECT_EQ(fullWeekdayName(7), "Sunday");
  EXPECT_EQ(fullMonthName(9), "September");
  for (int outside : {0, 8, 13, -1}) {
    EXPECT_EQ(fullWeekdayName(outside), QString()) << outside;
    // 8 is no weekday but is a valid month, August, so only the weekday check applies to it; 0, 13
    // and -1 are outside both ranges.
    if (outside != 8) {
      EXPECT_EQ(fullMonthName(outside), QString()) << outside;
    }
  }
}

}  // namespace
