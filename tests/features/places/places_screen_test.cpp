// The places screen and the place form over the fake service.
#include "features/places/presentation/screens/places_screen.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "../location/places_fixture.h"
#include "core/design/brivo_switch.h"
#include "core/design/pills.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/icon_action.h"
#include "core/widgets/page_layout.h"
#include "features/places/presentation/providers/places_provider.h"
#include "features/places/presentation/widgets/place_row.h"
#include "features/places/presentation/widgets/place_sheet.h"
#include "themed_shots.h"

namespace {

// The name becomes part of the test's name, which is why it has underscores and no spaces.
struct MatchCase {
  const char* name;
  QString search;
  bool matches;
};

class PlaceMatching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PlaceMatching, AnyTextOfThePlaceInAnyCase) {
  // The searched words are spread over different fields, so a case passes only if the field
  // holding its text is searched.
  const Place office{.id = "p1",
                     .label = "Office",
                     .address = "43 Residency Road",
                     .area = "Shanthala Nagar",
                     .city = "Bengaluru",
                     .note = "Use Gate 2"};
  EXPECT_EQ(PlacesScreen::matches(office, GetParam().search), GetParam().matches);
}

// The search is trimmed and case is ignored: "  residency " finds "43 Residency Road", and "gate
// 2" finds the note "Use Gate 2". Three spaces trim to nothing, which matches every place.
std::vector<MatchCase> matchCases() {
  return {{"spaces_match_all", "   ", true},
          {"upper_case_finds_lower", "OFFICE", true},
          {"only_in_the_note", "gate 2", true},
          {"trimmed", "  residency ", true},
          {"nowhere", "koramangala", false}};
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaceMatching, ::testing::ValuesIn(matchCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlaceRowLines, TheAddressNamesAnAreaOnceAndTheMetaLineJoinsDefaultAndNote) {
  Place home{.id = "p1",
             .label = "Home",
             .address = " 12 Main, Indiranagar ",
             .area = "indiranagar",
             .city = "Bengaluru",
             .note = " Ring twice ",
             .isDefault = true};
  // The address already contains "Indiranagar", so the area is left out although its case differs,
  // and only the city is added.
  EXPECT_EQ(PlaceRow::fullAddress(home), "12 Main, Indiranagar, Bengaluru");
  EXPECT_EQ(PlaceRow::metaLine(home), QString::fromUtf8("Default · Ring twice"));
  home.isDefault = false;
  home.note = "  ";
  home.address.clear();
  // With no address left to repeat it, the area appears again, written as it was stored.
  EXPECT_EQ(PlaceRow::fullAddress(home), "indiranagar, Bengaluru");
  // A note of spaces counts as no note, so neither text nor a separator is left.
  EXPECT_EQ(PlaceRow::metaLine(home), "");
}

class PlaceSheetTest : public PlacesFixture {
 protected:
  // Set by form(), which has to run before saveEnabled() or a direct use of this pointer. Nothing
  // in this class deletes the sheet.
  PlaceSheet* sheetView = nullptr;

  void SetUp() override { startSignedIn(); }
  // Without a place the form adds a new one; with a place it edits that one, which also changes
  // the label of the save button.
  PlaceSheet* form(std::optional<Place> initial = std::nullopt) {
    sheetView = show(new PlaceSheet(*container, std::move(initial)));
    return sheetView;
  }
  void typeInto(BrivoField* field, const QString& text) { field->setText(text); }
  bool saveEnabled() const { return sheetView->saveButton()->isEnabled(); }
  // isVisibleTo asks whether the note would show once the window does, so the answer does not
  // depend on the window being on screen.
  bool noteShown() const { return find("place-pinned")->isVisibleTo(window.get()); }
};

TEST_F(PlaceSheetTest, SavingNeedsALabelAndThreeCharactersOfAddress) {
  form();
  EXPECT_EQ(sheetView->saveButton()->label(), "Save place");
  typeInto(sheetView->labelField(), "Home");
  // Two characters are one short of the limit, and the third one below enables the button.
  typeInto(sheetView->addressField(), "ab");
  EXPECT_FALSE(saveEnabled());
  typeInto(sheetView->addressField(), "abc");
  EXPECT_TRUE(saveEnabled());
  // The house emoji is chosen at first; another replaces it.
  EXPECT_EQ(sheetView->emoji(), QString::fromUtf8("🏠"));
  click(find(QStringLiteral("place-emoji-") + PlaceSheet::emojis()[2]));
  // The expected text ends in U+FE0F, an invisible variation selector. Without it the strings
  // would differ even though they look alike.
  EXPECT_EQ(sheetView->draft().emoji, QString::fromUtf8("🏋\uFE0F"));
}

TEST_F(PlaceSheetTest, ASearchPinHoldsOnlyWhileTheAddressIsItsOwn) {
  form();
  // Both fields are filled first, so the test can tell a field the pick overwrites from one it
  // leaves alone.
  typeInto(sheetView->areaField(), "Old area");
  typeInto(sheetView->cityField(), "Mysuru");
  sheetView->takePick({.address = "Baker Street Cafe, 100 Feet Road",
                       .area = "",
                       .city = "Bengaluru",
                       .lat = 12.9784,
                       .lng = 77.6408,
                       .placeId = "place-baker"});
  // An empty part leaves its field as it was.
  EXPECT_EQ(sheetView->areaField()->text(), "Old area");
  EXPECT_EQ(sheetView->cityField()->text(), "Bengaluru");
  EXPECT_TRUE(noteShown());
  EXPECT_EQ(sheetView->draft().placeId, "place-baker");

  // One added letter makes this a different address, so the note goes and the draft loses the
  // coordinates and the place id together.
  typeInto(sheetView->addressField(), "Baker Street Cafe, 100 Feet Roads");
  EXPECT_FALSE(noteShown());
  const PlaceDraft changed = sheetView->draft();
  // These are optionals, so the test is whether a value is present; a coordinate of zero would
  // count as present.
  EXPECT_FALSE(changed.lat || changed.lng || changed.placeId);
  // Going back to the picked address restores the pin, so the form has to remember the pick while
  // the text differs. The trailing space does not count as a difference.
  typeInto(sheetView->addressField(), "Baker Street Cafe, 100 Feet Road ");
  EXPECT_TRUE(noteShown());
  EXPECT_EQ(sheetView->draft().lat, 12.9784);
}

TEST_F(PlaceSheetTest, APinFromTheDeviceStaysWhateverIsTyped) {
  form();
  // This pick has coordinates but no address, so there is no text for the pin to depend on and
  // typing cannot remove it.
  sheetView->takePick({.lat = 12.97, .lng = 77.64});
  typeInto(sheetView->addressField(), "Flat 4B, 12th Main");
  EXPECT_TRUE(noteShown());
  EXPECT_EQ(sheetView->draft().lat, 12.97);
  EXPECT_FALSE(sheetView->draft().placeId);
}

TEST_F(PlaceSheetTest, AnEditedPlaceKeepsItsPinAndAnEmojiOfItsOwn) {
  form(Place{.id = "p1",
             .label = "Studio",
             .emoji = QString::fromUtf8("🎨"),
             .address = "7 Church Street",
             .lat = 12.97,
             .lng = 77.6});
  EXPECT_EQ(sheetView->saveButton()->label(), "Save changes");
  EXPECT_TRUE(noteShown());
  EXPECT_EQ(sheetView->draft().emoji, QString::fromUtf8("🎨"));
  // The place's emoji is not one of those offered, so no button may be checked, yet the draft
  // above still has to carry it.
  for (const QString& emoji : PlaceSheet::emojis())
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("place-emoji-") + emoji)->isChecked());
}

class PlacesScreenTest : public PlacesFixture {
 protected:
  void SetUp() override { startSignedIn(); }
  // The service numbers places as they are added: Office is pl1, Home pl2 and Gym pl3. Home is the
  // only default and the only one with a pin, and Gym has neither emoji nor note.
  void seed() {
    places.addPlace("Office", "🏢", "WeWork Galaxy, 43 Residency Road", "Shanthala Nagar",
                    "Bengaluru", false, "Use Gate 2 and call security.");
    places.addPlace("Home", "🏠", "Flat 4B, Lakeview Apartments, 12th Main", "Indiranagar",
                    "Bengaluru", true, "Ring twice.", std::make_pair(12.972, 77.641));
    places.addPlace("Gym", "", "Cult Fit, 80 Feet Road", "Koramangala", "Bengaluru");
  }
  PlacesScreen* openLoaded() {
    auto* screen = open<PlacesScreen>();
    // EXPECT is used because ASSERT returns without a value, which a helper that returns a pointer
    // cannot do. The wait ends on whatever state follows loading, including an empty list.
    EXPECT_TRUE(runUntil([&] { return screen->shownState() != "loading"; }));
    settle();
    return screen;
  }
  // Filtered rows may still be in the widget tree, so only visible ones are listed. The order is
  // that of findChildren, which the order checks below rely on.
  QStringList rowIds() const {
    QStringList ids;
    for (auto* row : window->findChildren<PlaceRow*>())
      if (row->isVisibleTo(window.get())) ids << row->objectName();
    return ids;
  }
};

TEST_F(PlacesScreenTest, ListsDefaultsFirstAndFiltersBySearch) {
  seed();
  auto* screen = openLoaded();
  // Home is the default and moves to the front, while the other two keep the order in which they
  // were added.
  EXPECT_EQ(rowIds(), (QStringList{"place-row-pl2", "place-row-pl1", "place-row-pl3"}));
  EXPECT_EQ(find<IconAction>("place-edit-pl2")->toolTip(), "Edit Home");
  // Only the note of Office contains this text, and in a different case.
  screen->searchField()->setText("GATE 2");
  settle();
  EXPECT_EQ(rowIds(), QStringList{"place-row-pl1"});
  screen->searchField()->setText("zzz");
  settle();
  EXPECT_EQ(screen->shownState(), "no-match");
  EXPECT_TRUE(textsIn(window.get()).contains("No place matches that."));
}

TEST_F(PlacesScreenTest, AnEmptyListSaysHowToStart) {
  auto* screen = openLoaded();
  EXPECT_EQ(screen->shownState(), "empty");
  EXPECT_TRUE(
      textsIn(window.get())
          .contains(
              "No saved places yet. Add home or work and Brivo will know where to send things."));
}

TEST_F(PlacesScreenTest, AddingThroughTheSheetSavesShowsAndSaysSo) {
  openLoaded();
  click(find("places-add"));
  auto* form = shown<PlaceSheet>("place-sheet");
  ASSERT_TRUE(form);
  form->labelField()->setText("  Studio ");
  form->addressField()->setText("7 Church Street");
  click(form->saveButton());
  // The name was typed with spaces around it, and both the message and the saved record have it
  // trimmed.
  ASSERT_TRUE(runUntil([&] { return toastText() == "Saved Studio"; }));
  ASSERT_EQ(service.count("POST", "/v1/places"), 1);
  finishMotion();
  ASSERT_TRUE(runUntil([&] { return rowIds().contains("place-row-pl1"); }));
  EXPECT_EQ(places.places()[0]["label"], "Studio");
  EXPECT_EQ(places.places()[0]["emoji"], "🏠");
  // The address was typed and not picked, so the place is saved without a pin.
  EXPECT_TRUE(places.places()[0]["lat"].is_null());
}

TEST_F(PlacesScreenTest, EditingSendsTheDraftForThatPlace) {
  seed();
  openLoaded();
  click(find("place-edit-pl3"));
  auto* form = shown<PlaceSheet>("place-sheet");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->labelField()->text(), "Gym");
  form->noteField()->setText("Back entrance");
  click(form->saveButton());
  ASSERT_TRUE(runUntil([&] { return service.count("PATCH", "/v1/places/pl3") == 1; }));
  // Gym was seeded without a note and is not a default, so it had no meta line to show until the
  // edit arrived.
  ASSERT_TRUE(shown("place-meta-pl3"));
  EXPECT_EQ(places.places()[2]["note"], "Back entrance");
}

TEST_F(PlacesScreenTest, DeletingAsksFirstAndAFailureBringsTheRowBack) {
  seed();
  openLoaded();
  click(find("place-delete-pl1"));
  ConfirmDialog* question = nullptr;
  ASSERT_TRUE(
      runUntil([&] { return (question = window->findChild<ConfirmDialog*>()) != nullptr; }));
  EXPECT_TRUE(textsIn(question).contains("Delete Office?"));
  click(question->cancelButton());
  finishMotion();
  // The condition is never true, so this simply runs until its limit, giving an unwanted delete
  // time to reach the service. The result is ignored on purpose.
  runUntil([] { return false; }, 30);
  EXPECT_EQ(service.count("DELETE", "/v1/places/pl1"), 0);

  // The failure is held back until releaseHeld(), which lets the test look at the list while the
  // delete is still pending.
  service.enqueue("DELETE", "/v1/places/pl1", held(failure(500, "Deleting broke.")));
  click(find("place-delete-pl1"));
  ConfirmDialog* again = nullptr;
  // The cancelled dialog may still be a child of the window, so the search skips closed dialogs
  // instead of taking the first one found.
  ASSERT_TRUE(runUntil([&] {
    for (auto* d : window->findChildren<ConfirmDialog*>())
      if (!d->isClosed()) again = d;
    return again != nullptr;
  }));
  click(again->confirmButton());
  ASSERT_TRUE(runUntil([&] { return service.count("DELETE", "/v1/places/pl1") == 1; }));
  settle();
  // The row goes before the service has answered.
  EXPECT_FALSE(rowIds().contains("place-row-pl1"));
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return toastText() == "Deleting broke."; }));
  settle();
  // The row returns to its old position between the other two, not to the end of the list.
  EXPECT_EQ(rowIds(), (QStringList{"place-row-pl2", "place-row-pl1", "place-row-pl3"}));
}

class PlacesGallery : public PlacesScreenTest {
 protected:
  // The callback finishes running motion, so a picture does not catch an animation halfway.
  void shoot(const QString& name) {
    shootBothThemes(
        *window, name, [this] { finishMotion(); }, 0.03);
  }
};

TEST_F(PlacesGallery, TheListAndTheForm) {
  seed();
  openLoaded();
  shoot("places");
  click(find("place-edit-pl2"));
  ASSERT_TRUE(shown<PlaceSheet>("place-sheet"));
  shoot("place-sheet");
}

}  // namespace
