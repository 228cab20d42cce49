// The day map's records and its endpoint, the latter over real HTTP.
#include "../location/places_fixture.h"
#include "core/utils/json.h"
#include "features/daymap/data/day_map_api.h"

namespace {

// Turns JSON into DayItem and DayMap values and checks what survives. The table-driven cases send
// one literal each through itemFrom and compare the optional result, while the DayMap tests parse
// a whole day, where an unusable part is dropped or defaulted rather than failing the rest.
// DayMapApiTest then takes the same records over HTTP: it signs in, seeds days on the fake service
// and awaits the provider's day call. The literals are read in UTC, the HTTP days in the zone the
// clock is set to.
const QTimeZone kZone = QTimeZone::utc();

QDateTime at(int hour, int minute = 0) {
  return QDateTime(QDate(2027, 3, 5), QTime(hour, minute), kZone);
}

// The parse result is dereferenced unchecked, so a literal must be well-formed JSON. A bad field
// value such as "soon" is still valid JSON and reaches tryParse.
std::optional<DayItem> itemFrom(const char* json) {
  return DayItem::tryParse(*parseJsonOrNull(json), kZone);
}

struct ItemCase {
  const char* name;
  const char* json;
  std::optional<DayItem> item;
};

class DayItemParse : public ::testing::TestWithParam<ItemCase> {};

TEST_P(DayItemParse, ReadsAUsableEntryOrNone) {
  EXPECT_EQ(itemFrom(GetParam().json), GetParam().item);
}

std::vector<ItemCase> items() {
  // Builds the expected item by member order, with the member between location and certainty left
  // at nullopt. A point in time is passed as the same start and end.
  const auto item = [](DayItemKind kind, QString title, QDateTime start, QDateTime end,
                       std::optional<QString> location = std::nullopt,
                       DayCertainty certainty = DayCertainty::fixed) {
    return DayItem{kind,         std::move(title), start, end, std::move(location),
                   std::nullopt, certainty};
  };
  // An end of 08:00 against a start of 09:00 is expected as 09:00 to 09:00. Unknown kinds and
  // certainties fall back to event and fixed, while a blank event title or an unreadable start
  // gives no item.
  return {
      {"end_before_start_keeps_the_start",
       R"({"title":"Run","start":"2027-03-05T09:00:00Z","end":"2027-03-05T08:00:00Z"})",
       item(DayItemKind::event, "Run", at(9), at(9))},
      {"no_end_is_a_point_in_time", R"({"title":"Run","start":"2027-03-05T09:00:00Z"})",
       item(DayItemKind::event, "Run", at(9), at(9))},
      {"free_without_a_title",
       R"({"kind":"free","start":"2027-03-05T10:00:00Z","end":"2027-03-05T12:00:00Z"})",
       item(DayItemKind::free, "You're free", at(10), at(12))},
      {"event_with_a_blank_title", R"({"title":"  ","start":"2027-03-05T09:00:00Z"})",
       std::nullopt},
      {"no_readable_start", R"({"title":"Run","start":"soon"})", std::nullopt},
      {"unknown_kind_and_certainty_and_a_blank_location",
       R"({"kind":"meeting","title":"  Stand-up ","start":"2027-03-05T09:00:00Z",)"
       R"("location":"   ","certainty":"maybe"})",
       item(DayItemKind::event, "Stand-up", at(9), at(9))},
      {"routine_flexible_with_a_place",
       R"({"kind":"routine","title":"Gym","start":"2027-03-05T07:00:00Z",)"
       R"("end":"2027-03-05T08:30:00Z","location":" Cult ","certainty":"flexible"})",
       item(DayItemKind::routine, "Gym", at(7), at(8, 30), QString("Cult"),
            DayCertainty::flexible)},
      {"zoneless_time_is_read_in_the_local_zone",
       R"({"title":"Run","start":"2027-03-05T06:15:00","certainty":"tentative"})",
       item(DayItemKind::event, "Run", at(6, 15), at(6, 15), std::nullopt,
            DayCertainty::tentative)},
  };
}

// The case name becomes part of the test name, so it must be unique and use letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Items, DayItemParse, ::testing::ValuesIn(items()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DayMap, SortsItsItemsAndReadsTheCalendarFlagOnlyAsABoolean) {
  // The bare 3 among the items is skipped, leaving three. The flag is the string "false", not a
  // boolean, so it keeps its default of true.
  const DayMap day = DayMap::fromJson(*parseJsonOrNull(R"({"date":"2027-03-05",
      "summary":"  Busy.  ","calendarConnected":"false","items":[
        {"title":"Late","start":"2027-03-05T20:00:00Z"}, 3,
        {"title":"Early","start":"2027-03-05T07:00:00Z"},
        {"title":"Noon","start":"2027-03-05T12:00:00Z"}]})"),
                                      kZone);
  EXPECT_EQ(day.summary, "Busy.");
  EXPECT_TRUE(day.calendarConnected);
  ASSERT_EQ(day.items.size(), 3);
  EXPECT_EQ(day.items[0].title, "Early");
  EXPECT_EQ(day.items[2].title, "Late");

  // An array in place of an object yields the default day. A genuine false does turn the flag off,
  // even with the other keys absent.
  EXPECT_EQ(DayMap::fromJson(Json::array({1, 2}), kZone), DayMap{});
  EXPECT_FALSE(DayMap::fromJson(*parseJsonOrNull(R"({"calendarConnected":false})"), kZone)
                   .calendarConnected);
}

TEST(DayMap, WritesItsDayAsAPaddedIsoDate) {
  EXPECT_EQ(isoDate(QDate(2027, 1, 1)), "2027-01-01");
  // A year below 1000 is padded to four digits, so 812 becomes 0812.
  EXPECT_EQ(isoDate(QDate(812, 11, 30)), "0812-11-30");
}

class DayMapApiTest : public PlacesFixture {
 protected:
  void SetUp() override { startSignedIn(); }
};

TEST_F(DayMapApiTest, AsksForOneDayAndReadsItInTheClocksZone) {
  // The zone has to be set before the request, because the reply's times are read in it.
  clock->setTimeZone(QTimeZone("Asia/Kolkata"));
  places.seedDays(2027, 3, 5);
  const DayMap day = await(container->read(dayMapApiProvider)->day(QDate(2027, 3, 5)));
  EXPECT_EQ(service.requestsTo("GET", "/v1/daymap")[0].target, "/v1/daymap?date=2027-03-05");
  ASSERT_EQ(day.items.size(), 7);
  EXPECT_EQ(day.items[0].title, "Morning run");
  // QDateTime equality compares instants: 07:00 in Kolkata is 01:30 UTC, so a start read as 07:00
  // UTC would not match.
  EXPECT_EQ(day.items[0].start,
            QDateTime(QDate(2027, 3, 5), QTime(7, 0), QTimeZone("Asia/Kolkata")));
  EXPECT_TRUE(day.calendarConnected);

  // The single seedDays call for the 5th also covers the 6th, as a day with one free item and no
  // calendar.
  const DayMap free = await(container->read(dayMapApiProvider)->day(QDate(2027, 3, 6)));
  EXPECT_FALSE(free.calendarConnected);
  ASSERT_EQ(free.items.size(), 1);
  EXPECT_EQ(free.items[0].kind, DayItemKind::free);

  // The queued 500 answers the next request, and the awaited call must pass it on as an
  // ApiException rather than an empty day.
  service.enqueue("GET", "/v1/daymap", failure(500, "The day map is resting."));
  EXPECT_THROW(await(container->read(dayMapApiProvider)->day(QDate(2027, 3, 7))), ApiException);
}

}  // namespace
