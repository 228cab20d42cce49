// Where deliveries go: the pure rule, the remembered target, and the provider over both.
#include "features/location/presentation/delivery_target.h"

#include "core/utils/json.h"
#include "fake_device_location.h"
#include "features/location/data/delivery_target_cache.h"
#include "features/location/presentation/providers/live_location_provider.h"
#include "features/places/presentation/providers/places_provider.h"
#include "places_fixture.h"

namespace {

// Degrees of latitude per kilometre along a meridian (a sphere of diameter 12742 km).
constexpr double kDegreesPerKm = 180 / (3.141592653589793 * 6371);

// The fix that the rule's cases measure from.
const GeoPoint kHere{12.9719, 77.6412};

// Only the latitude changes, so the distance grows evenly with it: 0.3 km is about 0.0027 degrees.
// A negative distance lies to the south.
GeoPoint north(double km) { return GeoPoint{kHere.lat + km * kDegreesPerKm, kHere.lng}; }

// The id is also the label and part of the area, so a wrong target names the place that was picked
// by mistake.
Place pinned(const QString& id, const GeoPoint& at, bool isDefault = false) {
  return Place{.id = id,
               .label = id,
               .emoji = "🏠",
               .area = "Area " + id,
               .isDefault = isDefault,
               .lat = at.lat,
               .lng = at.lng};
}

// Has to match what pinned builds, emoji and area included, because whole targets are compared.
DeliveryTarget placeTarget(const QString& id) {
  return DeliveryTarget{false, PlaceLabel{"🏠", id, "Area " + id}};
}

// Without an area, the target says that the position is known but no usable name for it is.
DeliveryTarget currentTarget(std::optional<QString> area = std::nullopt) {
  return DeliveryTarget{true, PlaceLabel{"📍", "Current location", std::move(area)}};
}

// The point is where the name was found, which may be some way from the fix or not known at all.
LivePlace named(const QString& label, std::optional<GeoPoint> at, bool stale = false) {
  return LivePlace{label, "Bengaluru", stale, at};
}

// The inputs of the rule and its answer. An empty fix or live means that nothing is known of it,
// and an empty target that there is nowhere to deliver to.
struct TargetCase {
  const char* name;
  DeliveryChoice choice;
  std::optional<GeoPoint> fix;
  std::optional<LivePlace> live;
  QList<Place> places;
  std::optional<DeliveryTarget> target;
};

class DeliveryTargetRule : public ::testing::TestWithParam<TargetCase> {};

TEST_P(DeliveryTargetRule, PicksWhereDeliveriesGo) {
  const TargetCase& c = GetParam();
  // The default is worked out from the same list, so a case sets it only by marking one of its
  // places.
  EXPECT_EQ(deliveryTarget(c.choice, c.fix, c.live, c.places, defaultPlaceOf(c.places)), c.target);
}

std::vector<TargetCase> targets() {
  // Default-constructed: neither the current location nor a place has been chosen.
  const DeliveryChoice automatic;
  // At 200 m, A is nearer than B at 250 m. The case that offers both lists B first, so taking the
  // first place in range would fail it.
  const Place a = pinned("A", north(0.2));
  const Place b = pinned("B", north(-0.25));
  // 5 km away and the default, so it becomes the target only when chosen or when no position is
  // known.
  const Place home = pinned("Home", north(5), true);
  // A place counts as reached up to and including 300 m: 0.3 km gives C, 0.31 km the current
  // location. A name is used as the area at 0.9 km from the fix but not at 1.5 km. With no fix,
  // the name's own point serves instead: at 0.1 km it lies 100 m from A, which is then the target.
  // A choice comes before distance, unless its place is gone or the current location is chosen
  // with no position known.
  return {
      {"nothing_known", automatic, {}, {}, {}, std::nullopt},
      {"no_fix_goes_to_the_default_place", automatic, {}, {}, {a, home}, placeTarget("Home")},
      {"the_nearest_place_within_300_m", automatic, kHere, {}, {b, a}, placeTarget("A")},
      {"exactly_300_m_is_at_the_place",
       automatic,
       kHere,
       {},
       {pinned("C", north(0.3))},
       placeTarget("C")},
      {"310_m_is_not", automatic, kHere, {}, {pinned("C", north(0.31))}, currentTarget()},
      {"of_two_at_the_same_distance_the_later",
       automatic,
       kHere,
       {},
       {pinned("C", north(0.1)), pinned("D", north(-0.1))},
       placeTarget("D")},
      {"far_from_every_place_is_the_current_location_whatever_the_default",
       automatic,
       kHere,
       {},
       {home},
       currentTarget()},
      {"a_stale_name_gives_no_area",
       automatic,
       kHere,
       named("Indiranagar", kHere, true),
       {home},
       currentTarget()},
      {"a_name_within_a_kilometre_is_the_area",
       automatic,
       kHere,
       named("Indiranagar", north(0.9)),
       {},
       currentTarget("Indiranagar")},
      {"a_name_1_5_km_away_is_not",
       automatic,
       kHere,
       named("Indiranagar", north(1.5)),
       {},
       currentTarget()},
      {"a_name_without_a_fix_anchors_at_its_own_point",
       automatic,
       {},
       named("Indiranagar", north(0.1)),
       {a, home},
       placeTarget("A")},
      {"a_name_without_any_point_is_the_current_location",
       automatic,
       {},
       named("Indiranagar", std::nullopt),
       {a, home},
       currentTarget("Indiranagar")},
      {"a_deleted_place_behaves_as_automatic",
       DeliveryChoice{false, QString("gone")},
       kHere,
       {},
       {a, home},
       placeTarget("A")},
      {"a_chosen_place_wins_over_the_fix",
       DeliveryChoice{false, QString("Home")},
       kHere,
       {},
       {a, home},
       placeTarget("Home")},
      {"the_current_location_chosen",
       DeliveryChoice{true, std::nullopt},
       kHere,
       {},
       {a, home},
       currentTarget()},
      {"the_current_location_chosen_while_nothing_is_known_is_the_default",
       DeliveryChoice{true, std::nullopt},
       {},
       {},
       {a, home},
       placeTarget("Home")},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, DeliveryTargetRule, ::testing::ValuesIn(targets()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeliveryTargetCache, ReadsOnlyAWellFormedTargetOfThisUser) {
  auto store = std::make_shared<MemoryPreferenceStore>();
  DeliveryTargetCache cache(store);
  const QString key = DeliveryTargetCache::keyFor("u1");
  EXPECT_EQ(key, "brivo.delivering.u1");
  const DeliveryTarget home{false, PlaceLabel{"🏠", "Home", QString("Indiranagar")}};
  await(cache.write("u1", home));
  // Compared as text, so the order of the fields counts as well as their values.
  EXPECT_EQ(store->getString(key),
            R"({"uid":"u1","emoji":"🏠","label":"Home","area":"Indiranagar","live":false})");
  EXPECT_EQ(cache.read("u1"), home);

  // In turn: another user's target under this user's key, an empty label, an emoji that is a
  // number, text that is not JSON, and JSON that is not an object. Each reads as no target at all.
  for (const char* bad : {R"({"uid":"u2","emoji":"🏠","label":"Home","area":null,"live":false})",
                          R"({"uid":"u1","emoji":"🏠","label":"","area":null,"live":false})",
                          R"({"uid":"u1","emoji":7,"label":"Home"})", "not json", "[1]"}) {
    store->setString(key, bad);
    EXPECT_EQ(cache.read("u1"), std::nullopt) << bad;
  }
  // The area and the live flag are treated more gently: a number as the area is dropped, and the
  // text "true" does not count as true, but the target is still read.
  store->setString(key,
                   R"({"uid":"u1","emoji":"📍","label":"Current location","area":3,"live":"true"})");
  EXPECT_EQ(cache.read("u1"), (DeliveryTarget{false, PlaceLabel{"📍", "Current location", {}}}));

  // Writing no target removes the key instead of storing an empty value.
  await(cache.write("u1", std::nullopt));
  EXPECT_FALSE(store->contains(key));
  await(cache.write("u2", home));
  await(cache.write("u3", home));
  store->setString("brivo.other", "kept");
  // Clears the targets of every user, not just one, and leaves keys that are not its own.
  await(cache.clear());
  EXPECT_EQ(store->keys(), QStringList({"brivo.other"}));
}

// A store that counts what is written, to tell a rewrite of the same text from none.
class CountingStore final : public PreferenceStore {
 public:
  QVariant value(const QString& key) const override { return inner.value(key); }
  void setValue(const QString& key, const QVariant& value) override {
    // Counted before the value is passed on and without comparing it, so storing the same text
    // again still raises the count.
    ++writes;
    inner.setValue(key, value);
  }
  void remove(const QString& key) override {
    // A removal counts as a write too, so a target that was cleared and stored again would not go
    // unnoticed.
    ++writes;
    inner.remove(key);
  }
  QStringList keys() const override { return inner.keys(); }
  MemoryPreferenceStore inner;
  int writes = 0;
};

// The picker's choices without its sheet.
class SheetlessPicker final : public LiveDeliveryPicker {
 public:
  using LiveDeliveryPicker::LiveDeliveryPicker;
  // With no sheet to put up, the tests call the inherited choices directly and need no widget.
  void show(QWidget*) override {}
};

// The provider over a store that counts, with Home near the fake's position. Tests start the
// provider themselves, so they can first fill the store or hold back an answer.
class DeliveryTargetProviderTest : public PlacesFixture {
 protected:
  std::shared_ptr<FakeDeviceLocation> device = std::make_shared<FakeDeviceLocation>(clock);
  std::shared_ptr<CountingStore> store = std::make_shared<CountingStore>();

  void SetUp() override {
    // 0.001 degrees of latitude is about 111 m, well inside the 300 m that count as being at a
    // place.
    places.addPlace("Home", "🏠", "12th Main", "Indiranagar", "Bengaluru", true, "",
                    std::make_pair(FakePlaces::kHereLat + 0.001, FakePlaces::kHereLng));
    places.addPlace("Office", "🏢", "Residency Road", "", "Bengaluru", false, "",
                    std::make_pair(12.9667, 77.6081));
    // The store is bound at sign-in, so the provider and the tests look at the same values.
    startSignedIn({bind(deviceLocationProvider, device), bind(sharedPreferencesProvider, store),
                   bindWith(deliveryPickerProvider,
                            [](Ref& ref) { return std::make_shared<SheetlessPicker>(ref); })});
  }
  std::optional<DeliveryTarget> target() { return container->readState(deliveryTargetProvider); }
  // Needs a signed-in user, as the id is read without a check.
  QString key() { return DeliveryTargetCache::keyFor(*uid()); }
  std::shared_ptr<DeliveryPicker> picker() { return container->read(deliveryPickerProvider); }
  std::optional<QString> remembered() { return store->getString(key()); }
};

TEST_F(DeliveryTargetProviderTest, ShowsTheRememberedTargetUntilPlacesAndTheFirstShareAreIn) {
  const DeliveryTarget office{false, PlaceLabel{"🏢", "Office", QString("Bengaluru")}};
  // Stored before the provider starts, so that it finds a target to show while it has nothing
  // newer.
  store->setString(key(), DeliveryTargetCache::textOf(*uid(), office));
  // Holds the list back to keep the places loading. It will be empty, so once the position is
  // shared no place can match and the target has to be the current location.
  service.enqueue("GET", "/v1/places", held(FakeService::Response::json(200, R"({"items":[]})")));
  kept.push_back(container->keep(deliveryTargetProvider));
  EXPECT_EQ(target(), office);
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return !container->readState(placesProvider).isLoading(); }));
  // Places are in, but the open-time share is not.
  EXPECT_EQ(target(), office);

  await(container->read(liveLocationProvider)->shareOnOpen());
  ASSERT_TRUE(target());
  EXPECT_TRUE(target()->live);
  EXPECT_EQ(target()->place.area, "Indiranagar");
  // The new automatic target has replaced Office in the store, not only on the screen.
  EXPECT_EQ(remembered(), DeliveryTargetCache::textOf(*uid(), *target()));
}

TEST_F(DeliveryTargetProviderTest, RemembersOnlyAChangedAutomaticTarget) {
  kept.push_back(container->keep(deliveryTargetProvider));
  await(container->read(liveLocationProvider)->shareOnOpen());
  // The target is stored some time after it changes, so the test waits for the write before it
  // counts.
  ASSERT_TRUE(runUntil([&] { return remembered().has_value(); }));
  // Home is 110 m from the fix.
  EXPECT_EQ(target()->place.label, "Home");
  // Taken once the first write is in; earlier, that write would be mistaken for a repeated one.
  const int writes = store->writes;
  // The same target again (a new fix at the same place) writes nothing.
  await(container->read(liveLocationProvider)->shareNow());
  // Gives a write that was put off to the event loop the chance to happen, without which an equal
  // count would prove nothing.
  QCoreApplication::processEvents();
  EXPECT_EQ(store->writes, writes);

  // A chosen place is shown but never remembered.
  const QString office = container->readState(placesProvider).value()[1].id;
  await(picker()->usePlace(office));
  EXPECT_EQ(target()->place.label, "Office");
  QCoreApplication::processEvents();
  EXPECT_EQ(store->writes, writes);
  // The store still names Home while Office is shown, so the next start begins from the automatic
  // target.
  EXPECT_NE(remembered()->indexOf("Home"), -1);
}

TEST_F(DeliveryTargetProviderTest, UsingTheCurrentLocationNeedsANamedArea) {
  kept.push_back(container->keep(deliveryTargetProvider));
  device->fix = GeoPoint{51.5, -0.12};  // a place the service cannot name
  EXPECT_EQ(await(picker()->useCurrentLocation()),
            QString("Got your location, but couldn't name the area yet."));
  // A fix without a name leaves the choice as it was, so a failed attempt does not switch
  // deliveries to a place without an area.
  EXPECT_TRUE(container->readState(deliveryChoiceProvider).isAutomatic());

  device->accessAnswer = LocationAccess::off;
  EXPECT_EQ(await(picker()->useCurrentLocation()),
            QString("Location Services are off. Turn them on in Settings."));

  device->accessAnswer = LocationAccess::granted;
  device->fix = GeoPoint{FakePlaces::kHereLat, FakePlaces::kHereLng};
  // No text means success; otherwise the answer is the message for the user.
  EXPECT_EQ(await(picker()->useCurrentLocation()), std::nullopt);
  // Home lies within 300 m here, so an automatic choice would give Home. Only the stored choice
  // makes the current location the target.
  EXPECT_EQ(container->readState(deliveryChoiceProvider), (DeliveryChoice{true, std::nullopt}));
  // At home, but the user asked for where they are.
  EXPECT_EQ(target(),
            (DeliveryTarget{true, PlaceLabel{"📍", "Current location", QString("Indiranagar")}}));
}

}  // namespace
