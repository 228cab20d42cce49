// The "Deliver to" sheet over the fake service: its rows, its choices and what it says when the
// position cannot be had.
#include "features/location/presentation/widgets/delivery_picker_sheet.h"

#include "core/design/pills.h"
#include "fake_device_location.h"
#include "features/location/presentation/providers/live_location_provider.h"
#include "features/places/presentation/providers/places_provider.h"
#include "places_fixture.h"
#include "themed_shots.h"

namespace {

// Opens the real delivery sheet through its picker and checks which rows it offers, what each
// choice stores and when it closes. A choice passes from the clicked row to
// deliveryChoiceProvider, and deliveryTargetProvider derives the target from it, so the tests read
// both after the sheet has gone. openSheet has to run after the places are added, because it loads
// them before showing anything.
class DeliveryPickerSheetTest : public PlacesFixture {
 protected:
  std::shared_ptr<FakeDeviceLocation> device = std::make_shared<FakeDeviceLocation>(clock);

  void SetUp() override {
    startSignedIn({bind(deviceLocationProvider, device), deliveryPickerBinding()});
  }
  DeliveryPickerSheet* openSheet() {
    loaded(placesProvider);
    // Kept for the whole test, so the target stays live and follows the choice after the sheet has
    // closed.
    kept.push_back(container->keep(deliveryTargetProvider));
    // Stored as a plain QObject pointer, because a QVariant is read back by the exact type put in.
    // It has to be set before the picker shows the sheet, which is handed only a widget of this
    // window.
    window->setProperty(kNavigatorProperty,
                        QVariant::fromValue(static_cast<QObject*>(navigator.get())));
    auto* anchor = show(new QWidget);
    container->read(deliveryPickerProvider)->show(anchor);
    // Null when no sheet came up, which is why the tests assert the result before using it.
    auto* view = shown<DeliveryPickerSheet>("deliver-to");
    finishMotion();
    return view;
  }
  QStringList rowKeys(DeliveryPickerSheet* view) const {
    QStringList keys;
    // The search covers nested children too, and hidden rows are left out, so the keys are those
    // the user could see.
    for (auto* row : view->findChildren<DeliveryChoiceRow*>())
      if (row->isVisibleTo(view)) keys << row->objectName();
    return keys;
  }
};

TEST_F(DeliveryPickerSheetTest, WithoutPlacesOnlyTheCurrentLocationAndAddAPlace) {
  auto* view = openSheet();
  ASSERT_TRUE(view);
  EXPECT_EQ(rowKeys(view), QStringList{"deliver-to-current"});
  EXPECT_EQ(view->row("deliver-to-current")->subtitleText()->text(), "Find where you are now");
  EXPECT_EQ(view->manageButton()->label(), "Add a place");
  click(view->manageButton());
  // The sheet closes through the event loop, so the navigator is checked only after it has gone.
  ASSERT_TRUE(runUntil([&] { return sheet() == nullptr; }));
  EXPECT_EQ(navigator->calls, QStringList{"push /places"});
}

TEST_F(DeliveryPickerSheetTest, APlaceRowChoosesThatPlaceAndCloses) {
  // Ids follow the order of adding: Home becomes pl1 and Office pl2. The last argument makes Home
  // the default.
  places.addPlace("Home", "🏠", "Flat 4B, 12th Main", "Indiranagar", "Bengaluru", true);
  places.addPlace("Office", "🏢", "43 Residency Road", "Shanthala Nagar", "Bengaluru");
  auto* view = openSheet();
  ASSERT_TRUE(view);
  EXPECT_EQ(rowKeys(view), (QStringList{"deliver-to-current", "deliver-to-pl1", "deliver-to-pl2"}));
  EXPECT_EQ(view->manageButton()->label(), "Manage places");
  // Nothing known of the position: the default place is the target, and its row is ticked.
  EXPECT_TRUE(view->row("deliver-to-pl1")->isSelected());
  EXPECT_EQ(view->row("deliver-to-pl2")->subtitleText()->text(), "Shanthala Nagar, Bengaluru");
  click(view->row("deliver-to-pl2"));
  ASSERT_TRUE(runUntil([&] { return sheet() == nullptr; }));
  // False with an id means a chosen place; the current location is stored as true without an id.
  EXPECT_EQ(container->readState(deliveryChoiceProvider), (DeliveryChoice{false, "pl2"}));
  ASSERT_TRUE(container->readState(deliveryTargetProvider));
  EXPECT_EQ(container->readState(deliveryTargetProvider)->place.label, "Office");
}

TEST_F(DeliveryPickerSheetTest, TheCurrentLocationClosesOnceNamedElseSaysWhyAndStays) {
  device->accessAnswer = LocationAccess::off;
  auto* view = openSheet();
  ASSERT_TRUE(view);
  click(view->row("deliver-to-current"));
  // Waits for the toast as well as the end of the work, since either alone could be seen too
  // early.
  ASSERT_TRUE(runUntil([&] { return !view->busy() && !toastText().isEmpty(); }));
  EXPECT_EQ(toastText(), "Location Services are off. Turn them on in Settings.");
  EXPECT_TRUE(sheet());

  device->accessAnswer = LocationAccess::granted;
  // The same sheet is used again: a failed attempt has to leave its rows working for a second try.
  click(view->row("deliver-to-current"));
  ASSERT_TRUE(runUntil([&] { return sheet() == nullptr; }));
  EXPECT_EQ(container->readState(deliveryChoiceProvider), (DeliveryChoice{true, std::nullopt}));
  ASSERT_TRUE(container->readState(deliveryTargetProvider));
  EXPECT_TRUE(container->readState(deliveryTargetProvider)->live);
  // The area is known as soon as the sheet has closed, so closing waits for the name and not just
  // for the fix.
  EXPECT_EQ(container->readState(deliveryTargetProvider)->place.area, "Indiranagar");
}

TEST_F(DeliveryPickerSheetTest, Gallery) {
  places.addPlace("Home", "🏠", "Flat 4B, 12th Main", "Indiranagar", "Bengaluru", true);
  // This place has no emoji and is not the default, so the pictures show both kinds of row.
  places.addPlace("Gym", "", "Cult Fit, 80 Feet Road", "Koramangala", "Bengaluru");
  ASSERT_TRUE(openSheet());
  // The motion is finished before a picture is taken, so no half-run animation gets into it.
  shootBothThemes(
      *window, "deliver-to", [this] { finishMotion(); }, 0.03);
}

}  // namespace
