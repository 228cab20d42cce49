/*
 * Checks the three functions that turn cron text into a sentence, into days and a time, and back
 * from a chosen time into cron text. Only a plain minute and hour with a choice of weekdays is
 * understood; other schedules are handed back unchanged. Days are numbered 1 to 7 from Monday once
 * read, while the written form uses 0 for Sunday. The functions are pure, so every case is just an
 * input and its expected result.
 */
#include "features/settings/domain/cron_schedule.h"

#include <gtest/gtest.h>

namespace {

struct DescribeCase {
  const char* schedule;
  const char* described;
};

// The quotes make leading, trailing and doubled blanks visible when a case fails.
void PrintTo(const DescribeCase& c, std::ostream* os) { *os << '"' << c.schedule << '"'; }

class DescribeCron : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeCron, ReadsTheScheduleAsASentence) {
  EXPECT_EQ(describeCron(QString::fromUtf8(GetParam().schedule)), GetParam().described);
}

// Days are a set in which 0 and 7 are both Sunday: "0-7" is simply every day, and the repeated 5
// in "1-5,5" changes nothing. Sunday sorts last, so "0,1" reads "Mon, Sun". On the 12-hour clock,
// hour 0 is 12 AM and hour 12 is 12 PM.
INSTANTIATE_TEST_SUITE_P(
    Schedules, DescribeCron,
    ::testing::Values(DescribeCase{"0 8 * * *", "Every day at 8:00 AM"},
                      DescribeCase{"30 7 * * 1-5", "Weekdays at 7:30 AM"},
                      DescribeCase{"0 18 * * 0,6", "Weekends at 6:00 PM"},
                      DescribeCase{"0 0 * * 3", "Every Wednesday at 12:00 AM"},
                      DescribeCase{"5 12 * * 1,3,5", "Mon, Wed, Fri at 12:05 PM"},
                      DescribeCase{"0 9 * * 0,1", "Mon, Sun at 9:00 AM"},
                      DescribeCase{"0 8 * * 0-7", "Every day at 8:00 AM"},
                      DescribeCase{"0 8 * * 1-5,5", "Weekdays at 8:00 AM"},
                      DescribeCase{"  15 6\t *  * 2  ", "Every Tuesday at 6:15 AM"},
                      // Blanks beyond ASCII count as blanks too.
                      DescribeCase{"15\u00a06 * * 2", "Every Tuesday at 6:15 AM"},
                      DescribeCase{"59 23 * * 7", "Every Sunday at 11:59 PM"}));

class UnreadSchedule : public ::testing::TestWithParam<const char*> {};

TEST_P(UnreadSchedule, IsShownAsItIs) {
  const QString schedule = QString::fromUtf8(GetParam());
  EXPECT_EQ(cronTime(schedule), std::nullopt);
  EXPECT_EQ(describeCron(schedule), schedule);
}

// Each field is checked strictly: hour 24, minute 60 and day 8 are out of range, "5-1" runs
// backwards, and "1,,2" has a gap. Steps, a day of the month or a month are valid cron, but have
// no sentence here.
INSTANTIATE_TEST_SUITE_P(Schedules, UnreadSchedule,
                         ::testing::Values("0 9 1 * *", "*/15 8 * * *", "0 24 * * *", "60 8 * * *",
                                           "0 8 * * 1-8", "0 8 * * 5-1", "0 8 * * 1-2-3", "0 8 * *",
                                           "0 8 * * 1,,2", "0 8 * 1 *", "0 8 * * -1", ""));

struct ForCase {
  int hour;
  int minute;
  QSet<int> days;
  const char* schedule;
};

void PrintTo(const ForCase& c, std::ostream* os) { *os << c.schedule; }

class CronFor : public ::testing::TestWithParam<ForCase> {};

TEST_P(CronFor, WritesTheScheduleAndReadsItBack) {
  const ForCase& c = GetParam();
  const QString schedule = cronFor(c.hour, c.minute, c.days);
  EXPECT_EQ(schedule, c.schedule);
  const std::optional<CronTime> back = cronTime(schedule);
  ASSERT_TRUE(back);
  // Only the time is compared. The days need not come back as given: an empty set is written as *
  // and reads back as all seven.
  EXPECT_EQ(back->hour, c.hour);
  EXPECT_EQ(back->minute, c.minute);
}

// Sunday goes in as 7 and comes out as 0, ahead of the rest, so {6, 7} gives "0,6". Values outside
// 1 to 7 are ignored: {0, 8} leaves no day and is written as *, just like an empty or a full set.
INSTANTIATE_TEST_SUITE_P(Times, CronFor,
                         ::testing::Values(ForCase{8, 0, {}, "0 8 * * *"},
                                           ForCase{8, 0, {1, 2, 3, 4, 5, 6, 7}, "0 8 * * *"},
                                           ForCase{18, 30, {6, 7}, "30 18 * * 0,6"},
                                           ForCase{7, 45, {0, 8}, "45 7 * * *"},
                                           ForCase{9, 5, {7}, "5 9 * * 0"},
                                           ForCase{0, 0, {5, 1, 3}, "0 0 * * 1,3,5"}));

TEST(CronTime, ReadsDaysHourAndMinute) {
  EXPECT_EQ(cronTime("30 7 * * 1-5"), (CronTime{{1, 2, 3, 4, 5}, 7, 30}));
  // Both numbers for Sunday fall together into the single day 7.
  EXPECT_EQ(cronTime("0 8 * * 0,7"), (CronTime{{7}, 8, 0}));
  EXPECT_EQ(cronTime("0 8 * * *"), (CronTime{{1, 2, 3, 4, 5, 6, 7}, 8, 0}));
}

}  // namespace
