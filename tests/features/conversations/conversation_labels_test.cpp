/*
 * Checks the text helpers for conversations: the relative day and caption, the links found in a
 * message, and the status line of an intent. They are called directly with a fixed clock or plain
 * values, without widgets or a container.
 */
#include "features/conversations/domain/conversation_labels.h"

#include <gtest/gtest.h>

#include "fake_clock.h"

namespace {

TEST(Labels, RelativeDayCountsCalendarDaysAcrossAClockChange) {
  const QTimeZone berlin("Europe/Berlin");
  if (!berlin.isValid()) GTEST_SKIP() << "no time-zone data";
  // Half past midnight on the first day of summer time; the day before had 23 hours.
  FakeClock clock(QDateTime(QDate(2026, 3, 30), QTime(0, 30), berlin), berlin);
  const auto at = [&](int day, int hour, int minute) {
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), berlin);
  };
  EXPECT_EQ(relativeDay(at(30, 0, 10), clock), "Today");
  EXPECT_EQ(relativeDay(at(31, 9, 0), clock), "Today");  // a later day
  EXPECT_EQ(relativeDay(at(29, 1, 0), clock), "Yesterday");
  // 23 h 45 min ago, but two calendar days back.
  EXPECT_EQ(relativeDay(at(28, 23, 45), clock), "Saturday");
  EXPECT_EQ(relativeDay(at(24, 12, 0), clock), "Tuesday");
  // Counted from 30 March, the 24th is six days back and still gets its weekday, while the 22nd is
  // eight days back and gets a date.
  EXPECT_EQ(relativeDay(at(22, 12, 0), clock), "22 Mar");

  Conversation c;
  // The spaces around the category are trimmed before it is put in capitals.
  c.category = QStringLiteral(" Travel ");
  c.updatedAt = at(29, 1, 0);
  EXPECT_EQ(threadCaption(c, clock), "TRAVEL · YESTERDAY");
}

TEST(Labels, LinksInATextInOrderOnce) {
  const auto links = [](const QString& text) {
    QStringList out;
    for (const QUrl& url : linksIn(text)) out << url.toString();
    return out;
  };
  // The full stop, bracket and exclamation mark after the links are not part of them, the scheme
  // comes out in lower case, and the repeated address is listed once.
  EXPECT_EQ(links("See https://zara.com/shirts. Then (HTTP://maps.example/x?q=1) and "
                  "https://zara.com/shirts!"),
            (QStringList{"https://zara.com/shirts", "http://maps.example/x?q=1"}));
  // A scheme with no host after it is not a link.
  EXPECT_TRUE(links("http:// nothing here").isEmpty());
  // Markdown marks stuck to the end of an address are cut off.
  EXPECT_EQ(links("go to https://a.example/path_**"), QStringList{"https://a.example/path"});
  EXPECT_EQ(linkLabel(QUrl("https://www.zara.com/es")), "zara.com");
}

TEST(Labels, IntentStatusLine) {
  Conversation c;
  // The order of precedence: needsYou comes first, then the activity while working or a general
  // line if there is none, and at rest the last message with its markdown removed.
  c.needsYou = 2;
  EXPECT_EQ(intentStatusLine(c), "2 needs you");
  c.needsYou = 0;
  c.status = ConversationStatus::working;
  EXPECT_EQ(intentStatusLine(c), "Brivo is on it…");
  c.activity = QStringLiteral("Comparing prices");
  EXPECT_EQ(intentStatusLine(c), "Comparing prices");
  c.status = ConversationStatus::idle;
  c.lastMessage = QStringLiteral("**Booked** the [table](https://x.example)");
  EXPECT_EQ(intentStatusLine(c), "Booked the table");
}

}  // namespace
