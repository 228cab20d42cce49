// Saved places: the record, the draft, and the list state over the fake service.
#include "../location/places_fixture.h"
#include "core/utils/json.h"
#include "features/places/data/places_api.h"
#include "features/places/presentation/providers/places_provider.h"

namespace {

// The label is the id in capitals, so it is filled whenever the id is.
Place place(const QString& id, bool isDefault = false) {
  return Place{.id = id, .label = id.toUpper(), .isDefault = isDefault};
}

// Keeps order and repeats, so comparing the result checks the order of a list as well as its
// contents.
QStringList idsOf(const QList<Place>& places) {
  QStringList out;
  for (const Place& p : places) out << p.id;
  return out;
}

TEST(Place, ReadsOnlyObjectsWithAnIdAndALabel) {
  // The literal must parse, since the result is dereferenced unchecked. Of its six items three are
  // refused: a blank id, a missing label and a bare number.
  const Json list = *parseJsonOrNull(R"({"items":[
      {"id":" ","label":"Blank id"},
      {"id":"p2"},
      7,
      {"id":" p4 ","label":" Home ","emoji":"🏠","isDefault":"true","lat":12.5,"placeId":"g-1",
       "createdAt":"2026-02-01T10:00:00Z"},
      {"id":"p5","label":"Gym","lat":"12.5","lng":77,"isDefault":true,"placeId":null},
      {"id":"p6","label":"Office","lat":12,"lng":77,"createdAt":"yesterday"}]})");
  QList<Place> read;
  // A refused item is skipped on its own and does not spoil the rest of the list. The id " p4 " is
  // kept and trimmed to "p4".
  for (const Json& item : itemsOf(list))
    if (auto p = Place::tryParse(item)) read.append(*p);
  ASSERT_EQ(idsOf(read), QStringList({"p4", "p5", "p6"}));
  // "true" as text is not a default; a latitude without a longitude is no pin.
  EXPECT_EQ(read[0].label, "Home");
  EXPECT_FALSE(read[0].isDefault);
  EXPECT_FALSE(read[0].lat || read[0].lng);
  EXPECT_EQ(read[0].placeId, "g-1");
  EXPECT_EQ(read[0].createdAt, QDateTime(QDate(2026, 2, 1), QTime(10, 0), QTimeZone::utc()));
  // A latitude given as text is no pin either.
  EXPECT_TRUE(read[1].isDefault);
  EXPECT_FALSE(read[1].lat || read[1].lng);
  EXPECT_FALSE(read[1].placeId);
  // Whole numbers are accepted as coordinates, unlike numbers given as text.
  EXPECT_EQ(read[2].lat, 12.0);
  EXPECT_EQ(read[2].lng, 77.0);
  // A date that cannot be read is left out, but the place itself is kept.
  EXPECT_FALSE(read[2].createdAt);
}

TEST(Place, NamesItselfWithAPinWhenItHasNoEmojiAndItsAreaLine) {
  Place home{.id = "p1", .label = "Home", .area = "Indiranagar", .city = "Bengaluru"};
  EXPECT_EQ(home.asLabel(), (PlaceLabel{"📍", "Home", QString("Indiranagar, Bengaluru")}));
  home.emoji = "🏠";
  home.area.clear();
  home.city.clear();
  // With neither area nor city the line is absent, which is not the same as an empty string.
  EXPECT_EQ(home.asLabel(), (PlaceLabel{"🏠", "Home", std::nullopt}));
}

struct DraftCase {
  const char* name;
  QString label;
  QString address;
  bool valid;
};

class PlaceDraftValidity : public ::testing::TestWithParam<DraftCase> {};

TEST_P(PlaceDraftValidity, NeedsALabelAndThreeCharactersOfAddress) {
  EXPECT_EQ((PlaceDraft{.label = GetParam().label, .address = GetParam().address}.isValid()),
            GetParam().valid);
}

// Lengths count after trimming: "  abc  " has three characters and passes, while a label of three
// spaces has none and fails.
std::vector<DraftCase> drafts() {
  return {
      {"label_of_spaces", "   ", "12 Main Road", false},
      {"two_letter_address", "Home", "ab", false},
      {"three_letters_with_spaces_around", "Home", "  abc  ", true},
  };
}

INSTANTIATE_TEST_SUITE_P(Drafts, PlaceDraftValidity, ::testing::ValuesIn(drafts()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlaceDraft, SendsEveryMemberTrimmedWithAPinForABlankEmojiAndNullsWithoutAPin) {
  const PlaceDraft draft{
      .emoji = "  ", .label = " Home ", .address = " 12 Main ", .note = " Gate 2 "};
  // The whole text is compared, so the order of the members counts too. Empty fields are sent as
  // empty strings, and a missing pin as three nulls rather than left out.
  EXPECT_EQ(
      draft.toJson().dump(),
      R"({"emoji":"📍","label":"Home","address":"12 Main","area":"","city":"","note":"Gate 2",)"
      R"("isDefault":false,"lat":null,"lng":null,"placeId":null})");
  const PlaceDraft pinned{.emoji = "🏠",
                          .label = "Home",
                          .address = "12 Main",
                          .lat = 12.5,
                          .lng = 77.0,
                          .placeId = QString("g-1")};
  EXPECT_EQ(pinned.toJson().dump(),
            R"({"emoji":"🏠","label":"Home","address":"12 Main","area":"","city":"","note":"",)"
            R"("isDefault":false,"lat":12.5,"lng":77.0,"placeId":"g-1"})");
}

TEST(PlacesNotifier, PutsDefaultPlacesFirstKeepingTheOrderWithinEach) {
  // The sort has to be stable: b and d move to the front in their given order, and a and c follow
  // in theirs.
  const QList<Place> shown =
      PlacesNotifier::sorted({place("a"), place("b", true), place("c"), place("d", true)});
  EXPECT_EQ(idsOf(shown), QStringList({"b", "d", "a", "c"}));
  EXPECT_EQ(defaultPlaceOf(shown)->id, "b");
  // When no place is marked as default the first one stands in, and only an empty list gives none.
  EXPECT_EQ(defaultPlaceOf({place("a"), place("b")})->id, "a");
  EXPECT_FALSE(defaultPlaceOf({}));
}

class PlacesStateTest : public PlacesFixture {
 protected:
  // The places exist before sign-in, so the first load already finds them. A becomes pl1, and B
  // becomes pl2 and the default.
  void SetUp() override {
    places.addPlace("A", "", "1 A Road", "", "Bengaluru");
    places.addPlace("B", "", "2 B Road", "", "Bengaluru", true);
    startSignedIn();
  }
  QStringList shownIds() {
    // The state is kept in a local because the list pointer below points into it.
    const auto state = container->readState(placesProvider);
    const QList<Place>* list = state.valueOrNull();
    // A state without a value also gives an empty list, so an empty result alone does not tell
    // loading or an error from having no places.
    return list ? idsOf(*list) : QStringList();
  }
  // Returns the message a task fails with. A task that succeeds gives "no error", so an expected
  // failure that does not happen still fails the comparison. The task is moved because it cannot
  // be copied.
  template <class T>
  static std::string messageOf(QCoro::Task<T> task) {
    try {
      await(std::move(task));
    } catch (const std::exception& error) {
      return error.what();
    }
    return "no error";
  }
};

TEST_F(PlacesStateTest, LoadsDefaultsFirstAndAddsAndEditsThroughTheService) {
  auto& notifier = loaded(placesProvider);
  EXPECT_EQ(shownIds(), QStringList({"pl2", "pl1"}));
  EXPECT_EQ(container->readState(defaultPlaceProvider)->id, "pl2");

  // The draft has no emoji, yet the body checked below carries the pin emoji.
  const Place added = await(notifier.add(PlaceDraft{.label = "Gym", .address = "3 C Road"}));
  EXPECT_EQ(added.id, "pl3");
  EXPECT_EQ(shownIds(), QStringList({"pl2", "pl1", "pl3"}));
  EXPECT_EQ(service.requestsTo("POST", "/v1/places")[0].body,
            R"({"emoji":"📍","label":"Gym","address":"3 C Road","area":"","city":"","note":"",)"
            R"("isDefault":false,"lat":null,"lng":null,"placeId":null})");

  await(notifier.edit("pl3", PlaceDraft{.label = "Gym", .address = "3 C Road", .isDefault = true}));
  // The service moved the default to the gym.
  EXPECT_EQ(shownIds(), QStringList({"pl3", "pl1", "pl2"}));
  EXPECT_EQ(container->readState(defaultPlaceProvider)->id, "pl3");
}

TEST_F(PlacesStateTest, AFailedDeleteBringsThePlaceBackAndRaises) {
  auto& notifier = loaded(placesProvider);
  // Holding the reply keeps the removal pending, so the list can be checked both before and after
  // the failure.
  service.enqueue("DELETE", "/v1/places/pl1", held(failure(500, "Places are busy.")));
  std::string message;
  // The lambda needs a name that outlives the task: a coroutine reaches its captures through the
  // lambda object, which a temporary would take with it.
  auto run = [&]() -> QCoro::Task<> {
    try {
      co_await notifier.remove("pl1");
    } catch (const std::exception& error) {
      message = error.what();
    }
  };
  // The task starts running at once and stops where it waits for the service, so the place is
  // already gone on the next check.
  auto task = run();
  // Gone at once, while the service thinks.
  EXPECT_EQ(shownIds(), QStringList({"pl2"}));
  service.releaseHeld();
  await(std::move(task));
  EXPECT_EQ(message, "Places are busy.");
  // The place is back in its old position and the error has still reached the caller.
  EXPECT_EQ(shownIds(), QStringList({"pl2", "pl1"}));

  // The queued failure was used up by the first attempt, so this removal goes through and the
  // place stays away.
  await(notifier.remove("pl1"));
  EXPECT_EQ(shownIds(), QStringList({"pl2"}));
}

TEST_F(PlacesStateTest, APlaceWithoutAnIdFailsTheAddAndAFailedReloadKeepsTheList) {
  auto& notifier = loaded(placesProvider);
  // The status is a success, so the add has to fail on the missing id alone, and the list must not
  // gain a half-read place.
  service.enqueue("POST", "/v1/places", FakeService::Response::json(200, R"({"label":"Gym"})"));
  EXPECT_EQ(messageOf(notifier.add(PlaceDraft{.label = "Gym", .address = "3 C Road"})),
            "The server sent a place without an id.");
  EXPECT_EQ(shownIds(), QStringList({"pl2", "pl1"}));

  service.enqueue("GET", "/v1/places", failure(500));
  // The failed reload does not throw here, and the state keeps its value without taking on the
  // error.
  await(notifier.refresh());
  EXPECT_EQ(shownIds(), QStringList({"pl2", "pl1"}));
  EXPECT_FALSE(container->readState(placesProvider).hasError());
}

TEST_F(PlacesStateTest, AFailedFirstLoadIsTheStateUntilARefreshSucceeds) {
  // Queued before the provider is first read, so that the very first load gets it.
  service.enqueue("GET", "/v1/places", failure(500, "Places are down."));
  auto& notifier = loaded(placesProvider);
  EXPECT_TRUE(container->readState(placesProvider).hasError());
  // Without a list there is no default place either.
  EXPECT_FALSE(container->readState(defaultPlaceProvider));
  await(notifier.refresh());
  EXPECT_EQ(shownIds(), QStringList({"pl2", "pl1"}));
}

}  // namespace
