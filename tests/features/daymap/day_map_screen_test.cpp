// The day map screen and the add-to-day sheet over the fake service, on a fixed clock.
#include "features/daymap/presentation/screens/day_map_screen.h"

#include <QCalendarWidget>

#include "../location/places_fixture.h"
#include "core/design/pills.h"
#include "core/navigation/app_routes.h"
#include "core/utils/json.h"
#include "core/utils/time_format.h"
#include "core/widgets/date_picker_dialog.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/state_views.h"
#include "cpu_time.h"
#include "fake_conversation_routes.h"
#include "features/daymap/presentation/widgets/add_to_day_sheet.h"
#include "features/daymap/presentation/widgets/day_timeline.h"
#include "themed_shots.h"

namespace {

// Checks the day map's wording and date arithmetic as plain functions, then drives the real screen
// and the add-to-day sheet by clicking widgets found by name. The screen tests share a fixture
// that fixes the clock at 10:00 UTC on Wednesday 16 December 2026 and seeds the days served from
// then on. A test that needs another day, time or failure sets it before opening the screen or
// before the click that sends the request. It then waits for the screen to leave its loading state
// and reads the visible rows, titles and recorded navigation.
QDateTime screenAt(int hour, int minute) {
  return QDateTime(QDate(2026, 12, 16), QTime(hour, minute), QTimeZone::utc());
}

struct TitleCase {
  int offset;
  QString title;
};

class DayTitles : public ::testing::TestWithParam<TitleCase> {};

TEST_P(DayTitles, NameTheDayAndSayHowFarFromToday) {
  // This is a Sunday, so the expected weekdays follow from the offset: 20 days back is Monday 23
  // November.
  const QDate today(2026, 12, 13);
  EXPECT_EQ(dayTitle(today.addDays(GetParam().offset), today), GetParam().title);
}

// Offsets of -1, 0 and 1 get a word in front. At 2 or -20 the title is just weekday, day and
// month.
std::vector<TitleCase> titleCases() {
  return {{0, "Today, Sunday 13 December"},
          {1, "Tomorrow, Monday 14 December"},
          {-1, "Yesterday, Saturday 12 December"},
          {2, "Tuesday 15 December"},
          {-20, "Monday 23 November"}};
}

INSTANTIATE_TEST_SUITE_P(Offsets, DayTitles, ::testing::ValuesIn(titleCases()));

TEST(DayMapWords, CalendarDaysAcrossDaylightSavingAndTheYearsEnd) {
  const QTimeZone london("Europe/London");
  // The clocks go forward on 29 March: the 23-hour day still counts as one.
  const QDate before = QDateTime(QDate(2026, 3, 28), QTime(23, 30), london).date();
  // From 23:30 on the 28th to 00:30 on the 30th just 24 hours pass, because the 29th has 23.
  // Dividing elapsed time by a day would give 1, so the offset has to come from the dates, which
  // gives 2.
  const QDate after = QDateTime(QDate(2026, 3, 30), QTime(0, 30), london).date();
  EXPECT_EQ(dayOffset(after, before), 2);
  EXPECT_EQ(dayOffset(before, after), -2);
  EXPECT_EQ(dayOffset(QDate(2027, 1, 1), QDate(2026, 12, 31)), 1);
  // The range runs from 1 January of the previous year to 1 January two years ahead, wherever in
  // the year today falls.
  EXPECT_EQ(DayMapScreen::pickerRange(QDate(2026, 6, 15)),
            std::make_pair(QDate(2025, 1, 1), QDate(2028, 1, 1)));
}

TEST(DayMapWords, TwelveHourClockAndTimeSpans) {
  EXPECT_EQ(clock12(screenAt(20, 5).time()), "8:05 PM");
  // Midnight and noon are the edges of the twelve-hour clock: hours 0 and 12 both print as 12, and
  // AM or PM tells them apart.
  EXPECT_EQ(clock12(screenAt(0, 0).time()), "12:00 AM");
  EXPECT_EQ(clock12(screenAt(12, 30).time()), "12:30 PM");
  EXPECT_EQ(clock12(screenAt(11, 59).time()), "11:59 AM");
  // Equal start and end mean a point in time, so one clock time is shown and no dash.
  const DayItem point{.title = "Call", .start = screenAt(14, 0), .end = screenAt(14, 0)};
  EXPECT_EQ(timeSpan(point, QTimeZone::utc()), "2:00 PM");
  // The same span is read in two zones. Kolkata is 5:30 ahead of UTC, so 09:00 becomes 2:30 PM and
  // 10:30 becomes 4:00 PM.
  const DayItem span{.title = "Review", .start = screenAt(9, 0), .end = screenAt(10, 30)};
  EXPECT_EQ(timeSpan(span, QTimeZone::utc()), QString::fromUtf8("9:00 AM – 10:30 AM"));
  // Shown in the clock's zone.
  EXPECT_EQ(timeSpan(span, QTimeZone("Asia/Kolkata")), QString::fromUtf8("2:30 PM – 4:00 PM"));
}

TEST(DayMapWords, NodesByKindThenCertainty) {
  // Kind is decided first: a free entry keeps the free node although it is tentative. For the
  // event and routine cases below, certainty picks dashed, hollow or filled.
  EXPECT_EQ(nodeStyleFor({.kind = DayItemKind::free, .certainty = DayCertainty::tentative}),
            NodeStyle::free);
  EXPECT_EQ(nodeStyleFor({.certainty = DayCertainty::tentative}), NodeStyle::dashed);
  EXPECT_EQ(nodeStyleFor({.kind = DayItemKind::routine, .certainty = DayCertainty::flexible}),
            NodeStyle::hollow);
  EXPECT_EQ(nodeStyleFor({.certainty = DayCertainty::fixed}), NodeStyle::filled);
}

class DayMapScreenTest : public PlacesFixture {
 protected:
  // Declaration order matters here: the feed is built from the fixture's service, and the
  // conversations are built from the feed.
  FakeEventFeed feed{service};
  FakeConversations conversations{feed};

  void SetUp() override {
    // Routes, time and days are put in place before signing in, so whatever the start sets off
    // finds a prepared service.
    installConversationRoutes(service, conversations);
    clock->setNow(screenAt(10, 0));
    places.seedDays(2026, 12, 16);
    startSignedIn();
  }
  DayMapScreen* openLoaded() {
    auto* screen = open<DayMapScreen>();
    waitLoaded(screen);
    return screen;
  }
  // Anything but "loading" ends the wait, so a failed load counts as loaded and the caller must
  // check which state it got. After a click to another day this works on the condition that the
  // screen is already back in "loading"; otherwise the wait ends at once on the old state.
  void waitLoaded(DayMapScreen* screen) {
    EXPECT_TRUE(runUntil([&] { return screen->shownState() != "loading"; }));
    settle();
  }
  // The name "time" selects the time texts and any other value selects titles. Hidden rows are
  // left out, and the result follows the order of Qt's child tree, not positions on the screen.
  QStringList timelineTexts(const QString& name) const {
    QStringList out;
    for (auto* row : window->findChildren<TimelineRow*>())
      if (row->isVisibleTo(window.get()))
        out << (name == "time" ? row->timeText() : row->titleText());
    return out;
  }
  // Gives one letter per jump button in the order yesterday, today, tomorrow: "I" for the
  // emphasised weight of 500, "." otherwise. ".I." therefore means today is marked, and "..."
  // means the shown day is none of the three.
  QString jumpWeights() const {
    QString out;
    for (int offset : {-1, 0, 1}) {
      auto* jump = find(QStringLiteral("day-map-jump-") + QString::number(offset));
      out += jump->findChild<StyledText*>()->textStyle().weight == 500 ? "I" : ".";
    }
    return out;
  }
};

TEST_F(DayMapScreenTest, ABusyDayShowsItsSummaryAndEveryEntryInOrder) {
  auto* screen = openLoaded();
  EXPECT_EQ(screen->shownState(), "timed");
  EXPECT_EQ(screen->titleText()->text(), "Today, Wednesday 16 December");
  EXPECT_EQ(jumpWeights(), ".I.");
  ASSERT_TRUE(find("day-map-summary"));
  EXPECT_EQ(timelineTexts("title"),
            (QStringList{"Morning run", "Design review",
                         QString::fromUtf8("You're free · Until 12:30 PM"), "Lunch with Priya",
                         "Call the plumber back", QString::fromUtf8("You're free · Until 6:00 PM"),
                         "Dinner with Korin"}));
  // Row 4 is the plumber call, a point in time with one clock reading, while row 1 has an end and
  // shows a span.
  EXPECT_EQ(timelineTexts("time")[4], "2:00 PM");
  EXPECT_EQ(timelineTexts("time")[1], QString::fromUtf8("9:30 AM – 10:30 AM"));
  // One rail from the first node to the last.
  const auto rows = window->findChildren<TimelineRow*>();
  EXPECT_EQ(rows.first()->railSpan().first, TimelineRow::kNodeMiddle);
  EXPECT_EQ(rows.last()->railSpan().second, TimelineRow::kNodeMiddle);
  EXPECT_FALSE(find("day-map-calendar"));
}

TEST_F(DayMapScreenTest, AFreeDayShowsThePictureAndTheCalendarLink) {
  auto* screen = openLoaded();
  // Jump 1 is tomorrow, the 17th, which the fixture's seeding for the 16th leaves free. Its free
  // entry must not appear as a timeline row.
  click(find("day-map-jump-1"));
  waitLoaded(screen);
  EXPECT_EQ(screen->shownState(), "empty");
  EXPECT_EQ(find<StyledText>("day-map-summary-text")->text(),
            QString::fromUtf8(DayMapScreen::kEmptySummary));
  EXPECT_TRUE(timelineTexts("title").isEmpty());
  EXPECT_TRUE(shown("day-map-empty"));
  click(shown("day-map-connect-calendar"));
  EXPECT_EQ(navigator->calls, QStringList{"push /connectors"});
}

TEST_F(DayMapScreenTest, ATimedDayWithoutSummaryOrCalendarShowsTheLinkUnderTheTimeline) {
  // Replaces the seeded 16th before the screen opens. The summary is two spaces, so the check
  // below shows that a blank one counts as none and its panel is left out.
  places.setDay(
      "2026-12-16",
      FakePlaces::Json{{"summary", "  "},
                       {"items", FakePlaces::Json::array(
                                     {{{"title", "Standup"}, {"start", "2026-12-16T09:00:00"}}})},
                       {"calendarConnected", false}});
  auto* screen = openLoaded();
  EXPECT_EQ(screen->shownState(), "timed");
  EXPECT_FALSE(find("day-map-summary"));
  EXPECT_TRUE(shown("day-map-connect-calendar"));
}

TEST_F(DayMapScreenTest, ADayOfThousandsOfItemsOpensAtItsFirstAndShowsLaterOnAsking) {
  // Starts are 17 seconds apart, so the last of the 5000 falls 84,983 seconds after midnight, at
  // 23:36:23, and the whole list stays within the 16th.
  FakePlaces::Json items = FakePlaces::Json::array();
  for (int i = 0; i < 5000; ++i) {
    const QString at = QDateTime(QDate(2026, 12, 16), QTime(0, 0), QTimeZone::utc())
                           .addSecs(i * 17)
                           .toString(Qt::ISODate);
    items.push_back({{"title", "Item " + std::to_string(i)}, {"start", at.toStdString()}});
  }
  places.setDay("2026-12-16", FakePlaces::Json{{"items", items}, {"calendarConnected", false}});
  // Declared outside the measured lambda so that the screen remains in reach afterwards. The
  // measurement covers the whole opening, with the load, the wait and the settling.
  DayMapScreen* screen = nullptr;
  // Building every row held the window for over a second and took 62 MB.
  EXPECT_LT(cpuTimeOf([&] { screen = openLoaded(); }), kResponsiveLimit);
  ASSERT_EQ(screen->shownState(), "timed");
  auto* timeline = shown<DayTimeline>("day-timeline");
  ASSERT_TRUE(timeline);
  QStringList titles = timelineTexts("title");
  // The first batch is 50 rows, Item 0 to Item 49, which leaves the 4,950 counted on the button.
  ASSERT_EQ(titles.size(), DayTimeline::kRowsAtOnce);
  EXPECT_EQ(titles.front(), "Item 0");
  EXPECT_EQ(titles.back(), "Item 49");
  // The rail runs on from the last row built: the day goes on below it.
  EXPECT_EQ(timeline->rows().last()->railSpan().second, timeline->rows().last()->height());
  ASSERT_TRUE(shown("day-map-later"));
  EXPECT_EQ(timeline->laterItems()->label(), QString::fromUtf8("Show later items · 4,950 more"));
  EXPECT_TRUE(shown("day-map-connect-calendar"));

  // A click adds the next batch below the rows already there: 100 are now built and 5000 - 100 =
  // 4,900 remain.
  click(find("day-map-later"));
  settle();
  titles = timelineTexts("title");
  ASSERT_EQ(titles.size(), 2 * DayTimeline::kRowsAtOnce);
  EXPECT_EQ(titles[50], "Item 50");
  EXPECT_EQ(titles.back(), "Item 99");
  EXPECT_EQ(timeline->laterItems()->label(), QString::fromUtf8("Show later items · 4,900 more"));

  // One item past a screenful: the last ask shows it, the button goes and the rail stops at the
  // day's last node.
  items.erase(items.begin() + DayTimeline::kRowsAtOnce + 1, items.end());
  // The shortened list holds items 0 to 50, one more than a batch. Their starts still say the 16th
  // although they are served for the 17th, so this step relies on the timeline showing what the
  // day's reply contains without filtering by date.
  places.setDay("2026-12-17", FakePlaces::Json{{"items", items}});
  click(find("day-map-next"));
  waitLoaded(screen);
  // Looked up again because the pointer from the previous day may not outlive the change of day.
  timeline = shown<DayTimeline>("day-timeline");
  ASSERT_TRUE(timeline);
  EXPECT_EQ(timeline->laterItems()->label(), "Show 1 later item");
  click(find("day-map-later"));
  settle();
  // The button object is still reachable through laterItems() once nothing is left, so the check
  // is on visibility and not on null.
  EXPECT_FALSE(timeline->laterItems()->isVisible());
  ASSERT_EQ(timeline->rows().size(), DayTimeline::kRowsAtOnce + 1);
  EXPECT_EQ(timeline->rows().last()->titleText(), "Item 50");
  EXPECT_EQ(timeline->rows().last()->railSpan().second, TimelineRow::kNodeMiddle);
}

TEST_F(DayMapScreenTest, StepsAcrossMonthsAndJumpsAndFarDaysHaveNoPrefix) {
  // 2028 is a leap year, so one step back from 1 March must land on 29 February. The fixture's
  // seeding is for December 2026, which does not matter because only the day, title and jump marks
  // are checked.
  clock->setNow(QDateTime(QDate(2028, 3, 1), QTime(9, 0), QTimeZone::utc()));
  auto* screen = openLoaded();
  click(find("day-map-prev"));
  EXPECT_EQ(screen->shownDay(), QDate(2028, 2, 29));
  EXPECT_EQ(jumpWeights(), "I..");
  click(find("day-map-prev"));
  EXPECT_EQ(screen->titleText()->text(), "Monday 28 February");
  EXPECT_EQ(jumpWeights(), "...");
  // Jump buttons count from today and not from the shown day: pressed on 28 February, jump 0
  // returns to 1 March.
  click(find("day-map-jump-0"));
  EXPECT_EQ(screen->shownDay(), QDate(2028, 3, 1));
  click(find("day-map-next"));
  EXPECT_EQ(screen->titleText()->text(), "Tomorrow, Thursday 2 March");
}

TEST_F(DayMapScreenTest, ThePickerOffersItsRangeAndMovesToThePickedDay) {
  auto* screen = openLoaded();
  click(find("day-map-pick"));
  DatePickerDialog* picker = nullptr;
  // The dialog may appear some event-loop turns after the click, so the predicate stores the
  // pointer it finds and the wait ends once that is not null.
  ASSERT_TRUE(
      runUntil([&] { return (picker = window->findChild<DatePickerDialog*>()) != nullptr; }));
  EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2025, 1, 1));
  EXPECT_EQ(picker->calendar()->maximumDate(), QDate(2028, 1, 1));
  EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2026, 12, 16));
  picker->calendar()->setSelectedDate(QDate(2027, 2, 3));
  picker->submit();
  ASSERT_TRUE(runUntil([&] { return screen->shownDay() == QDate(2027, 2, 3); }));
}

TEST_F(DayMapScreenTest, AtMidnightTodayMovesOnAndTheShownDayStays) {
  using namespace std::chrono_literals;
  // Overrides the fixture's 10:00 before the screen opens, leaving one minute of the 16th.
  clock->setNow(screenAt(23, 59));
  auto* screen = openLoaded();
  EXPECT_EQ(screen->titleText()->text(), "Today, Wednesday 16 December");
  // Two minutes on it is 00:01 on the 17th. The shown day must not change, only its relation to
  // today: the title turns to Yesterday and the mark moves to the left button.
  clock->advance(2min);
  settle();
  EXPECT_EQ(screen->shownDay(), QDate(2026, 12, 16));
  EXPECT_EQ(screen->titleText()->text(), "Yesterday, Wednesday 16 December");
  EXPECT_EQ(jumpWeights(), "I..");
  click(find("day-map-jump-0"));
  EXPECT_EQ(screen->shownDay(), QDate(2026, 12, 17));
}

TEST_F(DayMapScreenTest, AFailedLoadShowsTheErrorAndRetryLoadsAgain) {
  // The failure is queued for one request. The retry then gets the seeded day, which is why it can
  // end in "timed".
  service.enqueue("GET", "/v1/daymap", failure(500, "The day is busy."));
  auto* screen = openLoaded();
  EXPECT_EQ(screen->shownState(), "error");
  auto* error = window->findChild<ErrorView*>();
  ASSERT_TRUE(error && error->retryButton());
  click(error->retryButton());
  ASSERT_TRUE(runUntil([&] { return screen->shownState() == "timed"; }));
}

TEST_F(DayMapScreenTest, AFailedAddKeepsTheWordsAndASentOneOpensItsThread) {
  openLoaded();
  click(find("day-map-add-bottom"));
  auto* add = shown<AddToDaySheet>("add-to-day");
  ASSERT_TRUE(add);
  // Asking needs text that is more than spaces, so the button stays disabled for both the empty
  // field and the three blanks.
  EXPECT_FALSE(add->askButton()->isEnabled());
  add->field()->setText("   ");
  EXPECT_FALSE(add->askButton()->isEnabled());
  add->field()->setText("  Dentist Tuesday afternoon ");
  // Fails the first send. The field must keep the text exactly as typed, outer spaces included,
  // and the button must be usable again so the same words can be resent.
  service.enqueue("POST", "/v1/chat", failure(500, "Chats are down."));
  click(add->askButton());
  ASSERT_TRUE(runUntil([&] { return toastText() == "Chats are down."; }));
  EXPECT_EQ(add->field()->text(), "  Dentist Tuesday afternoon ");
  EXPECT_TRUE(add->askButton()->isEnabled());

  click(add->askButton());
  ASSERT_TRUE(runUntil([&] { return !navigator->calls.isEmpty(); }));
  // Both attempts are in the request log and each match overwrites the last, so this ends as the
  // body of the second, successful one. Its text is trimmed, unlike the field's.
  std::string sent;
  for (const auto& request : service.requests())
    if (request.method == "POST" && request.path == "/v1/chat") sent = request.body;
  const Json body = *parseJsonOrNull(QByteArray::fromStdString(sent));
  EXPECT_EQ(body["text"], "Dentist Tuesday afternoon");
  EXPECT_FALSE(body.contains("at"));
  // A single entry also shows that the failed attempt navigated nowhere.
  ASSERT_EQ(navigator->calls.size(), 1);
  EXPECT_TRUE(navigator->calls[0].startsWith("go /c/")) << navigator->calls[0].toStdString();
}

// Inherits the seeded days and helpers. GoogleTest does not run the parent's tests again for a
// derived fixture.
class DayMapGallery : public DayMapScreenTest {
 protected:
  void shoot(const QString& name) {
    shootBothThemes(
        *window, name, [this] { finishMotion(); }, 0.03);
  }
};

// The steps build on each other: the sheet is opened while the free day is showing, so the last
// picture has that day behind it.
TEST_F(DayMapGallery, ABusyDayAFreeDayAndTheSheet) {
  auto* screen = openLoaded();
  shoot("day-map");
  click(find("day-map-jump-1"));
  waitLoaded(screen);
  shoot("day-map-free");
  click(find("day-map-add"));
  ASSERT_TRUE(shown<AddToDaySheet>("add-to-day"));
  shoot("day-map-add");
}

}  // namespace
