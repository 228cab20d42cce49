// The address search of the place form over the fake service: the wait after typing, the newest
// answer only, the session token, and pinning where the user is.
#include "features/location/presentation/widgets/address_search.h"

#include <QUrlQuery>

#include "core/design/pills.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/page_layout.h"
#include "fake_device_location.h"
#include "features/location/presentation/providers/live_location_provider.h"
#include "places_fixture.h"

namespace {

// Runs a real AddressSearch against the fake service, with time moved by hand on the fixture's
// clock. Changing the text sends nothing until the debounce has passed, so searchFor advances the
// clock and then waits for an answer with results, while pickRow clicks one of the rows that
// answer produced and waits for the lookup to end. Whatever the widget emits as picked gathers in
// picks, so an empty list proves that a failed pick reported nothing. The parameterised cases at
// the end reuse the same setup for the row that pins the user's own position.
class AddressSearchTest : public PlacesFixture {
 protected:
  // The base class is constructed first, so its clock already exists here, and the fake device
  // gets the same clock the tests advance.
  std::shared_ptr<FakeDeviceLocation> device = std::make_shared<FakeDeviceLocation>(clock);
  AddressSearch* view = nullptr;
  QList<AddressPick> picks;

  void SetUp() override {
    // The fake device is bound before the widget is built, since the widget is given the container
    // and reaches its providers through it.
    startSignedIn({bind(deviceLocationProvider, device)});
    view = show(new AddressSearch(*container));
    QObject::connect(view, &AddressSearch::picked,
                     [this](const AddressPick& pick) { picks << pick; });
  }

  void type(const QString& text) { view->searchField()->setText(text); }
  int searches() const { return service.count("GET", "/v1/maps/search"); }
  // The query of the last search sent.
  QUrlQuery lastSearch() const {
    // The loop runs on past the first match, so a later search overwrites an earlier one. With no
    // search sent, the query stays empty.
    QUrlQuery query;
    for (const auto& request : service.requests())
      if (request.path == "/v1/maps/search")
        query = QUrlQuery(QUrl(QString::fromStdString(request.target)).query());
    return query;
  }
  QStringList shownIds() const {
    QStringList ids;
    for (const PlaceSuggestion& s : view->results()) ids << s.placeId;
    return ids;
  }
  void searchFor(const QString& text) {
    type(text);
    // Counted before the clock moves: the search for this text is still waiting, so any rise above
    // this number is due to it.
    const int before = searches();
    clock->advance(AddressSearch::kDebounce);
    // Needs at least one result, so this helper suits only texts that match something; a search
    // that is off or finds nothing would run into the time limit.
    ASSERT_TRUE(runUntil([&] { return searches() > before && !view->results().isEmpty(); }));
    settle();
  }
  void pickRow(const QString& placeId) {
    // The row must already be on show, so a search has to come before a pick.
    click(shown(QStringLiteral("address-result-") + placeId));
    ASSERT_TRUE(runUntil([&] { return !view->picking(); }));
  }
};

TEST_F(AddressSearchTest, TypingQuicklySendsOneSearchAfterTheLastLetterAndShowsFive) {
  using namespace std::chrono_literals;
  type("b");
  type("ba");
  clock->advance(100ms);
  type("bak");
  type("ba");
  // The last letter came at 100 ms, so this is 399 ms after the first and 299 ms after the last. A
  // wait counted from the first letter would have ended at 300 ms and sent a search by now.
  clock->advance(299ms);
  // The condition is never met, so the event loop turns for the whole limit and a search sent too
  // early would have time to show up.
  runUntil([] { return false; }, 30);
  EXPECT_EQ(searches(), 0);
  clock->advance(1ms);
  ASSERT_TRUE(runUntil([&] { return view->results().size() == AddressSearch::kMaxResults; }));
  EXPECT_EQ(searches(), 1);
  EXPECT_EQ(lastSearch().queryItemValue("q"), "ba");
  // Eight places begin "Ba"; five rows are shown.
  EXPECT_EQ(shownIds(), (QStringList{"place-baker", "place-bank", "place-blank", "place-text-lat",
                                     "place-basavanagudi"}));
  for (const QString& id : shownIds())
    EXPECT_TRUE(shown(QStringLiteral("address-result-") + id)) << id.toStdString();

  // Back to one letter: the results go at once, and a search still waiting is dropped.
  type("bay");
  type("b");
  // Checked without turning the event loop, so the results have to be cleared within the text
  // change itself.
  EXPECT_TRUE(view->results().isEmpty());
  clock->advance(1s);
  runUntil([] { return false; }, 30);
  EXPECT_EQ(searches(), 1);
}

TEST_F(AddressSearchTest, AnOlderAnswerThatArrivesLastIsIgnored) {
  places.holdSearch("ba");
  type("ba");
  clock->advance(AddressSearch::kDebounce);
  // The request for "ba" must have reached the service before the text changes; otherwise the
  // debounce would drop it and no older answer would exist.
  ASSERT_TRUE(runUntil([&] { return searches() == 1; }));
  searchFor("bay");
  EXPECT_EQ(shownIds(), QStringList{"place-bayleaf"});
  service.releaseHeld();
  // Lets the late answer for "ba" reach the widget, so that the unchanged rows show it was ignored
  // and not merely still on its way.
  drainRequests();
  EXPECT_EQ(shownIds(), QStringList{"place-bayleaf"});
}

TEST_F(AddressSearchTest, SearchOffHidesTheFieldForGoodAndKeepsWhereIAm) {
  places.setSearchEnabled(false);
  type("ba");
  clock->advance(AddressSearch::kDebounce);
  // The service's answer is what turns the search off, so a search has to be sent first. searchFor
  // cannot be used here, as it waits for results.
  ASSERT_TRUE(runUntil([&] { return view->searchOff(); }));
  settle();
  EXPECT_TRUE(view->results().isEmpty());
  EXPECT_FALSE(view->searchField()->isVisibleTo(window.get()));
  EXPECT_TRUE(shown("address-search-off"));
  EXPECT_TRUE(view->hereRow()->isVisibleTo(window.get()));
}

TEST_F(AddressSearchTest, TheSessionTokenChangesOnlyAfterASuccessfulPick) {
  const QString first = view->sessionToken();
  service.enqueue("GET", "/v1/maps/place/place-bank", failure(500));
  searchFor("ba");
  EXPECT_EQ(lastSearch().queryItemValue("session"), first);
  pickRow("place-bank");
  EXPECT_EQ(toastText(), "Couldn't look that place up. Try again.");
  // Picked from the same results, with no new search: a failed pick has to leave the rows in
  // place. This failure asks for another place, where the failed request before it suggested
  // trying again.
  pickRow("place-text-lat");
  EXPECT_EQ(toastText(), "Couldn't find that place. Try another.");
  EXPECT_TRUE(picks.isEmpty());
  EXPECT_EQ(view->sessionToken(), first);

  // A place without an address of its own is picked with the suggestion's description.
  pickRow("place-blank");
  ASSERT_EQ(picks.size(), 1);
  EXPECT_EQ(picks[0].address, "Bamboo Grove, Koramangala 5th Block, Bengaluru");
  EXPECT_EQ(picks[0].area, "Koramangala");
  EXPECT_EQ(picks[0].placeId, "place-blank");
  EXPECT_TRUE(view->results().isEmpty());
  EXPECT_TRUE(view->searchField()->text().isEmpty());
  EXPECT_NE(view->sessionToken(), first);
  searchFor("bay");
  // The new token must be the one sent, not just the one the widget reports.
  EXPECT_EQ(lastSearch().queryItemValue("session"), view->sessionToken());
}

// One press of the row that pins the user's position: what the device and the service answer, then
// what the user should see.
struct HereCase {
  const char* name;
  LocationAccess access;
  bool recentFix;  // a fix recorded ten minutes before
  // The name and city the service gives for the position, before the widget splits them into an
  // area and a city.
  std::string label;
  std::string city;
  // When false, the test ends after the toast and the count of picks, so area, cityPicked and
  // pinnedTo are not compared.
  bool picked;
  QString area;
  QString cityPicked;
  QString toast;
  QString pinnedTo;
};

class AddressSearchHere : public AddressSearchTest,
                          public ::testing::WithParamInterface<HereCase> {};

TEST_P(AddressSearchHere, PinsTheFixWithTheNamedAreaOrSaysWhy) {
  using namespace std::chrono_literals;
  const HereCase& c = GetParam();
  device->accessAnswer = c.access;
  places.setHereName(c.label, c.city);
  // About 44 m north of the fake's own position (0.0004 degrees at roughly 111 km each), so the
  // pinned point tells which of the two fixes was used.
  const GeoPoint earlier{FakePlaces::kHereLat + 0.0004, FakePlaces::kHereLng, 20};
  if (c.recentFix) {
    container->read(lastFixProvider)->record(earlier);
    // The fix is recorded first and the clock moved afterwards, which makes it ten minutes old at
    // the click.
    clock->advance(10min);
  }
  click(view->hereRow());
  ASSERT_TRUE(runUntil([&] { return !view->locating() && !toastText().isEmpty(); }));
  EXPECT_EQ(toastText(), c.toast);
  ASSERT_EQ(picks.size(), c.picked ? 1 : 0);
  if (!c.picked) return;
  // With access granted a new fix is taken; with the service off, only the earlier one can be
  // pinned.
  const GeoPoint expected = c.access == LocationAccess::granted ? device->fix : earlier;
  EXPECT_EQ(picks[0], (AddressPick{.address = "",
                                   .area = c.area,
                                   .city = c.cityPicked,
                                   .lat = expected.lat,
                                   .lng = expected.lng,
                                   .placeId = std::nullopt}));
  settle();
  ASSERT_TRUE(view->hereRow()->subtitleText());
  EXPECT_EQ(view->hereRow()->subtitleText()->text(), QStringLiteral("Pinned to ") + c.pinnedTo);
}

// "Indiranagar, Bengaluru" in the city Bengaluru gives the area "Indiranagar", as the city is cut
// from the end. "bengaluru" equals the city apart from case, so the area stays empty, yet the row
// still shows the name as it came. The recent fix is pinned without a name, even though the
// service has one to give.
std::vector<HereCase> hereCases() {
  return {
      {"services_off_no_recent_fix", LocationAccess::off, false, "Indiranagar", "Bengaluru", false,
       "", "", "Location Services are off. Turn them on in Settings.", ""},
      {"services_off_recent_fix", LocationAccess::off, true, "Indiranagar", "Bengaluru", true, "",
       "", "Pinned. Add the flat and street below.", "your location"},
      {"neighbourhood_comma_city", LocationAccess::granted, false, "Indiranagar, Bengaluru",
       "Bengaluru", true, "Indiranagar", "Bengaluru", "Pinned. Add the flat and street below.",
       "Indiranagar, Bengaluru"},
      {"name_is_the_city", LocationAccess::granted, false, "bengaluru", "Bengaluru", true, "",
       "Bengaluru", "Pinned. Add the flat and street below.", "bengaluru"},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, AddressSearchHere, ::testing::ValuesIn(hereCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
