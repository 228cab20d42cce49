/*
 * Checks small information panels by building them at a known width, clicking them and reading
 * back text, geometry and callback counts. The panels tested with clicks belong to the fixture's
 * window and report through callbacks into counters or local lists. Animated state is read after
 * explicit steps of the test clock. Value types and size formulas are checked on their own,
 * without a window.
 */
#include <QLayout>

#include "core/design/delivering_to_bar.h"
#include "core/design/styled_text.h"
#include "core/design/understanding_meter.h"
#include "core/widgets/dotted_list.h"
#include "core/widgets/keep_in_vault.h"
#include "core/widgets/mail_signature.h"
#include "widget_fixture.h"

namespace {

class PanelsTest : public WidgetFixture {
 protected:
  int picks = 0;
  int toggles = 0;
  // The callbacks count into the fixture's members, so a test sees the total over all the bars it
  // makes. The window owns each bar; a test that makes several in a row may delete one early.
  DeliveringToBar* bar(bool live, bool busy, std::optional<PlaceLabel> place, int width = 360) {
    auto* b = new DeliveringToBar(
        live, busy, std::move(place), [this] { ++picks; }, [this] { ++toggles; }, window.get());
    b->setGeometry(0, 0, width, 34);
    b->show();
    return b;
  }
};

TEST_F(PanelsTest, CaptionShowsFrom300Wide) {
  // Width alone decides, with 300 itself on the showing side.
  EXPECT_FALSE(bar(false, false, std::nullopt, 280)->placeButton()->showsCaption());
  EXPECT_TRUE(bar(false, false, std::nullopt, 300)->placeButton()->showsCaption());
}

TEST_F(PanelsTest, PlaceTextNamesThePlaceAndItsArea) {
  // An area that is absent and one that is empty must look the same. Only a real area brings its "
  // · " separator, so the full text is the two parts joined with nothing added.
  struct Case {
    std::optional<PlaceLabel> place;
    QString main;
    QString area;
  };
  const Case cases[] = {
      {std::nullopt, "Add a place", ""},
      {PlaceLabel{"🏠", "Home", std::nullopt}, "🏠 Home", ""},
      {PlaceLabel{"🏠", "Home", QString("")}, "🏠 Home", ""},
      {PlaceLabel{"📍", "Current location", QString("Indiranagar")}, "📍 Current location",
       QString::fromUtf8(" · Indiranagar")},
  };
  for (const auto& c : cases) {
    auto* b = bar(false, false, c.place);
    EXPECT_EQ(b->placeButton()->mainText(), c.main);
    EXPECT_EQ(b->placeButton()->areaText(), c.area);
    EXPECT_EQ(b->placeButton()->placeText(), c.main + c.area);
    delete b;
  }
}

TEST_F(PanelsTest, TappingThePlaceRunsPickEvenWithoutAPlace) {
  auto* b = bar(false, false, std::nullopt);
  EXPECT_EQ(window->findChild<QAbstractButton*>("delivering-to-place"), b->placeButton());
  QTest::mouseClick(b->placeButton(), Qt::LeftButton);
  EXPECT_EQ(picks, 1);
}

TEST_F(PanelsTest, LiveToggleTakesNoTapsWhileBusyAndKeepsItsFill) {
  auto* b = bar(true, true, std::nullopt);
  auto* live = window->findChild<QAbstractButton*>("delivering-to-live");
  ASSERT_EQ(live, b->liveButton());
  // A bar built as live starts fully filled, with no fade in, and being busy does not dim it.
  EXPECT_EQ(b->liveButton()->fill(), 1.0);
  QTest::mouseClick(live, Qt::LeftButton);
  EXPECT_EQ(toggles, 0);
  EXPECT_EQ(live->accessibleName(), "Following your location");
  EXPECT_TRUE(live->isChecked());

  b->setState(false, false, std::nullopt);
  EXPECT_EQ(live->accessibleName(), "Use my live location");
  // The fill fades rather than jumps: it is still above 0 after 90 and has reached 0 by 180 on the
  // test clock.
  advance(90);
  EXPECT_GT(b->liveButton()->fill(), 0.0);
  advance(90);
  EXPECT_EQ(b->liveButton()->fill(), 0.0);
  // The bar is no longer busy, so the same click that was dropped before is now counted.
  QTest::mouseClick(live, Qt::LeftButton);
  EXPECT_EQ(toggles, 1);
}

TEST(PlaceLabel, EqualOnlyWhenEveryFieldIs) {
  const PlaceLabel home{"🏠", "Home", QString("Indiranagar")};
  EXPECT_EQ(home, (PlaceLabel{"🏠", "Home", QString("Indiranagar")}));
  EXPECT_NE(home, (PlaceLabel{"🏡", "Home", QString("Indiranagar")}));
  EXPECT_NE(home, (PlaceLabel{"🏠", "Work", QString("Indiranagar")}));
  EXPECT_NE(home, (PlaceLabel{"🏠", "Home", QString("Koramangala")}));
  // No area and an empty area are different values even though the bar shows them alike, so
  // equality cannot stand for "looks the same".
  EXPECT_NE((PlaceLabel{"🏠", "Home", std::nullopt}), (PlaceLabel{"🏠", "Home", QString("")}));
}

TEST_F(PanelsTest, MeterClampsThePercent) {
  struct Case {
    int given;
    int shown;
  };
  for (const Case c : {Case{140, 100}, Case{-5, 0}, Case{64, 64}}) {
    auto* meter = new UnderstandingMeter(c.given, "I understand",
                                         "The more I understand, the less you have to explain.",
                                         window.get());
    meter->resize(360, meter->sizeHint().height());
    meter->show();
    EXPECT_EQ(meter->percent(), c.shown);
    EXPECT_EQ(meter->percentText(), QString::number(c.shown) + "%");
    // The fill follows the clamped percent, not the given one. The track is 360 − 32 = 328 wide,
    // so 64 percent fills 209.92; the width is fractional, hence the small tolerance.
    EXPECT_NEAR(meter->fillRect().width(), meter->trackRect().width() * c.shown / 100.0, 1e-6);
    EXPECT_EQ(meter->trackRect().width(), 360 - 32);
    delete meter;
  }
}

TEST_F(PanelsTest, VaultRowFlipsTheValueAndIsStillWithoutAnAction) {
  std::vector<bool> changes;
  auto* row = new KeepInVault(
      "swiggy.com", true, [&](bool v) { changes.push_back(v); }, window.get());
  // The detail text wraps, so the height has to be asked for at the width used.
  row->resize(400, row->heightForWidth(400));
  row->show();
  EXPECT_EQ(row->detailText()->text(),
            "Used only on swiggy.com, when it signs you out. You'll be told each time.");
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(200, 10));  // on the text
  EXPECT_EQ(changes, std::vector<bool>{false});
  QTest::mouseClick(row->checkBox(), Qt::LeftButton);  // the box reports its new value
  // Both reports are false because the row only announces the wanted value and leaves the box as
  // it was. Had the first tap unchecked the box, the second click would have reported true.
  EXPECT_EQ(changes, (std::vector<bool>{false, false}));

  auto* still = new KeepInVault("swiggy.com", true, {}, window.get());
  still->resize(400, still->heightForWidth(400));
  still->show();
  QTest::mouseClick(still, Qt::LeftButton, {}, QPoint(200, 10));
  QTest::mouseClick(still->checkBox(), Qt::LeftButton);
  EXPECT_TRUE(still->checkBox()->isChecked());
  // Without a callback the whole row is disabled, and Qt delivers no clicks to it or to its box,
  // which stays checked.
  EXPECT_FALSE(still->isEnabled());
}

// The bar is a sixth of the mark's size wide, held between 2 and 4, and half the size high. For 30
// the width would be 5 and is cut to 4; for 6 it would be 1 and is raised to 2.
TEST(OnePasswordMark, BarScalesAndCaps) {
  EXPECT_NEAR(OnePasswordMark::barSize(13).width(), 13.0 / 6, 1e-9);
  EXPECT_DOUBLE_EQ(OnePasswordMark::barSize(13).height(), 6.5);
  EXPECT_DOUBLE_EQ(OnePasswordMark::barSize(30).width(), 4);
  EXPECT_DOUBLE_EQ(OnePasswordMark::barSize(30).height(), 15);
  EXPECT_DOUBLE_EQ(OnePasswordMark::barSize(6).width(), 2);
}

TEST_F(PanelsTest, SignatureWithoutBadgeIsTheTextAlone) {
  MailSignature plain("Sent by Brivo for Ada", false);
  EXPECT_EQ(plain.objectName(), "mail-signature");
  EXPECT_FALSE(plain.hasBadge());
  EXPECT_EQ(plain.layout()->contentsMargins().top(), 12);
  EXPECT_EQ(plain.signatureText()->text(), "Sent by Brivo for Ada");
  MailSignature badged("Sent by Brivo", true);
  EXPECT_TRUE(badged.hasBadge());
}

TEST_F(PanelsTest, DottedListHasOneBulletedRowPerText) {
  auto* list = new DottedList({"One", "Two",
                               "A much longer third line that has to wrap under "
                               "itself when the panel is narrow"},
                              window.get());
  list->resize(240, list->heightForWidth(240));
  list->show();
  ASSERT_EQ(list->texts().size(), 3);
  EXPECT_EQ(list->radius(), 20);
  // Wrapped text keeps its own left edge, clear of the bullet.
  auto* third = list->texts()[2];
  // One line takes 14 × 1.4 = 19.6, rounded up to 20, so anything taller proves that the text
  // wrapped.
  EXPECT_GT(third->height(), qCeil(14 * 1.4));
  EXPECT_EQ(third->x(), list->texts()[0]->x());
  // x() is relative to the text's own parent, so the position is mapped to the list before it is
  // compared with the 32 that must stay free on the left.
  EXPECT_GE(third->mapTo(list, QPoint(0, 0)).x(), 18 + 4 + 10);
}

}  // namespace
