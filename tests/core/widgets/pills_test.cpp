/*
 * Builds pills, chips, segments and search fields, most of them inside the fixture's window, sends
 * them real Qt mouse and key events, and reads back colours, sizes and what their callbacks
 * recorded. Expected colours come from the light palette. Colour and selection changes run on the
 * fixture's clock: advance() moves it by a given time, so a test can stop halfway through a change
 * and compare it with both ends.
 */
#include "core/design/pills.h"

#include "widget_fixture.h"

namespace {

class PillsTest : public WidgetFixture {};

TEST_F(PillsTest, WithoutATapActionAPillIsDisabledInItsDisabledColours) {
  const auto& p = AppPalette::light();
  auto* ink = new InkPill("Send", {}, {}, window.get());
  EXPECT_FALSE(ink->isEnabled());
  // Only the ink pill's fill is faded when it has no action; its label is expected in plain
  // onPrimary.
  EXPECT_EQ(ink->fillColor(), ColorFade::fade(p.primary, 0.45));
  EXPECT_EQ(ink->labelColor(), p.onPrimary);
  auto* outline = new OutlinePill("Skip", {}, {}, window.get());
  EXPECT_FALSE(outline->isEnabled());
  EXPECT_EQ(outline->labelColor(), p.muted);
  EXPECT_EQ(outline->fillColor(), p.card);
  EXPECT_EQ(outline->outlineColor(), p.hairline);

  int taps = 0;
  auto* live = new InkPill(
      "Send", [&] { ++taps; }, {.key = "send-pill"}, window.get());
  live->resize(200, 48);
  live->show();
  EXPECT_EQ(live->fillColor(), p.primary);
  QTest::mouseClick(live, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
  // findChild matches on the object name, so this shows that the key option ends up as the pill's
  // object name.
  EXPECT_EQ(window->findChild<InkPill*>("send-pill"), live);
}

TEST_F(PillsTest, ALeadingElementWinsOverTheIcon) {
  auto* leadingOnly = new InkPill("Go", [] {}, {.leading = new QWidget, .expand = false});
  // The leading widget gets a size of its own so that the size hints below can tell a pill laid
  // out around it from one laid out around the icon.
  leadingOnly->options().leading->setFixedSize(30, 30);
  auto* both = new InkPill("Go", [] {},
                           {.icon = BrivoIcon::search, .leading = new QWidget, .expand = false});
  both->options().leading->setFixedSize(30, 30);
  auto* iconOnly = new InkPill("Go", [] {}, {.icon = BrivoIcon::search, .expand = false});
  EXPECT_EQ(both->sizeHint(), leadingOnly->sizeHint());
  EXPECT_NE(both->sizeHint(), iconOnly->sizeHint());
  EXPECT_EQ(both->options().leading->parentWidget(), both);
  // These pills were built without a parent, so the test deletes them; the leading widgets are
  // their children and go with them.
  delete leadingOnly;
  delete both;
  delete iconOnly;
}

TEST_F(PillsTest, LongLabelsShrinkWithFitLabelAndAreCutWithout) {
  const QString label = "Connect your calendar, mail and chats in one go";
  auto* fit = new InkPill(
      label, [] {}, {.expand = false, .fitLabel = true}, window.get());
  auto* cut = new InkPill(
      label, [] {}, {.expand = false}, window.get());
  // Wide enough for the fitted label at more than half its size, where it still reads.
  fit->resize(280, 48);
  cut->resize(280, 48);
  // Both pills have the same text and width: one keeps the whole text and scales it below 1, the
  // other stays at scale 1 and ends in an ellipsis, U+2026.
  EXPECT_LT(fit->labelScale(), 1.0);
  EXPECT_EQ(fit->shownLabel(), label);
  EXPECT_EQ(cut->labelScale(), 1.0);
  EXPECT_TRUE(cut->shownLabel().endsWith(QChar(0x2026)));
  EXPECT_EQ(fit->height(), 48);
  // Expanding pills take the width offered; others their label's.
  EXPECT_EQ(InkPill("A", [] {}).sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  EXPECT_EQ(cut->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
}

TEST_F(PillsTest, ChipColoursMoveOver200msAndIconsTakeTheLabelColour) {
  const auto& p = AppPalette::light();
  auto* icon = new IconView(BrivoIcon::check, 20);
  auto* chip = new ChipPill(
      "Starred", false, [] {}, icon, 13, window.get());
  chip->show();
  // The chip resizes the icon it is given: built at 20, it is expected at 14.
  EXPECT_EQ(icon->iconSize(), 14);
  EXPECT_EQ(chip->fillColor(), p.card);
  EXPECT_EQ(icon->currentColor(), p.ink);
  chip->setSelected(true);
  EXPECT_TRUE(chip->isChecked());
  advance(100);
  EXPECT_NE(chip->fillColor(), p.card);
  EXPECT_NE(chip->fillColor(), p.primary);
  advance(100);
  EXPECT_EQ(chip->fillColor(), p.primary);
  EXPECT_EQ(chip->outlineColor(), p.primary);
  EXPECT_EQ(chip->labelColor(), p.onPrimary);
  EXPECT_EQ(icon->currentColor(), p.onPrimary);

  // The owner decides selection: a tap reports, it does not toggle.
  int taps = 0;
  chip->setOnTap([&] { ++taps; });
  QTest::mouseClick(chip, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
  // The chip was selected before the tap, so a tap that toggled would leave it unselected here.
  EXPECT_TRUE(chip->isSelected());
  EXPECT_FALSE(ChipPill("Off", false).isEnabled());
}

TEST_F(PillsTest, SegmentBadgesShowOnlyForPositiveCounts) {
  SegmentedPills pills({"Chats", "Calls", "Mail"}, 0, [](int) {}, {0, 3});
  EXPECT_EQ(pills.badgeAt(0), std::nullopt);
  EXPECT_EQ(pills.badgeAt(1), 3);
  EXPECT_EQ(pills.badgeAt(2), std::nullopt);  // the list is shorter than the labels
  pills.setBadges({});
  EXPECT_EQ(pills.badgeAt(1), std::nullopt);
}

TEST_F(PillsTest, SegmentsShareTheWidthAndReportTaps) {
  std::vector<int> chosen;
  auto* pills = new SegmentedPills(
      {"Chats", "Calls", "Mail"}, 0, [&](int i) { chosen.push_back(i); }, {}, window.get());
  pills->resize(308, pills->sizeHint().height());
  pills->show();
  for (int i = 0; i < 3; ++i) {
    // The 308 px are a 4 px inset on both sides and three segments of 100: 4 + 3 * 100 + 4. The
    // segments therefore start at 4, 104 and 204.
    EXPECT_EQ(pills->segment(i)->width(), 100);
    EXPECT_EQ(pills->segment(i)->x(), 4 + 100 * i);
  }
  // The point is near the segment's top right corner, so a tap must count over the segment's area
  // and not just at its centre.
  QTest::mouseClick(pills->segment(2), Qt::LeftButton, {}, QPoint(90, 5));
  EXPECT_EQ(chosen, std::vector<int>{2});
  // The tap was reported but changed nothing here: segment 0 stays checked until the owner calls
  // setSelected.
  EXPECT_TRUE(pills->segment(0)->isChecked());
  pills->setSelected(2);
  EXPECT_TRUE(pills->segment(2)->isChecked());
  EXPECT_FALSE(pills->segment(0)->isChecked());
  advance(90);
  // At 90 ms both segments are mid-change, the old one leaving while the new one arrives; by 180
  // ms both must have settled.
  EXPECT_GT(pills->selectionAt(2), 0.0);
  EXPECT_LT(pills->selectionAt(2), 1.0);
  EXPECT_GT(pills->selectionAt(0), 0.0);
  advance(90);
  EXPECT_EQ(pills->selectionAt(2), 1.0);
  EXPECT_EQ(pills->selectionAt(0), 0.0);
}

TEST_F(PillsTest, SearchPillKeysItsFieldAndReportsChanges) {
  QStringList seen;
  auto* search = new SearchPill(
      "Search", [&](const QString& t) { seen << t; }, "chat-search", false, window.get());
  auto* field = window->findChild<QLineEdit*>("chat-search");
  ASSERT_EQ(field, search->field());
  EXPECT_EQ(field->placeholderText(), "Search");
  EXPECT_FALSE(field->hasFrame());
  // keyClicks types one character at a time, so the callback runs per key and gets the whole text
  // so far.
  QTest::keyClicks(field, "ab");
  EXPECT_EQ(seen, (QStringList{"a", "ab"}));
}

}  // namespace
