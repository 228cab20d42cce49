/*
 * Checks small drawn parts of the design: the initial on an avatar, the size of an avatar stack,
 * the colour of a status dot and the text style of section caps. The initial comes from a static
 * function and needs only a table, while the others are built as objects inside WidgetFixture and
 * asked for their values without being painted.
 */
#include "core/design/bits.h"

#include "widget_fixture.h"

namespace {

struct InitialCase {
  const char* label;
  QString name;
  QString expected;
};

class Initials : public ::testing::TestWithParam<InitialCase> {};

TEST_P(Initials, FirstUserPerceivedCharacterInUpperCase) {
  EXPECT_EQ(InitialAvatar::initialOf(GetParam().name), GetParam().expected);
}

// The expected initial is a whole grapheme, not one QChar: the family is three emoji held together
// by joiners, the flag is two code points and 𝒜 is a surrogate pair, so cutting after the first
// QChar would leave a broken character. Names that are empty or blank give "?".
INSTANTIATE_TEST_SUITE_P(
    Names, Initials,
    ::testing::Values(
        InitialCase{"empty", "", "?"}, InitialCase{"blanks", " \t\n ", "?"},
        InitialCase{"plain", "ada", "A"}, InitialCase{"padded", "   bob  ", "B"},
        InitialCase{"accented", QString::fromUtf8("élodie"), QString::fromUtf8("É")},
        InitialCase{"combining", QString::fromUtf8("e\u0301mile"), QString::fromUtf8("E\u0301")},
        InitialCase{"familyEmoji", QString::fromUtf8("👩‍👩‍👧 Family"),
                    QString::fromUtf8("👩‍👩‍👧")},
        InitialCase{"skinTone", QString::fromUtf8("👍🏽 ok"), QString::fromUtf8("👍🏽")},
        InitialCase{"flag", QString::fromUtf8("🇫🇷 Paris"), QString::fromUtf8("🇫🇷")},
        InitialCase{"astral", QString::fromUtf8("𝒜lice"), QString::fromUtf8("𝒜")}),
    [](const auto& info) { return std::string(info.param.label); });

class BitsTest : public WidgetFixture {};

TEST_F(BitsTest, AvatarStackShowsAtMostThree) {
  AvatarStack five({"Ann", "Bo", "Cy", "Di", "Ed"});
  EXPECT_EQ(five.count(), 3);
  // Five names are cut to three avatars. One avatar is 20 wide and three are 48, so each further
  // one adds 14 and overlaps its neighbour by 6.
  EXPECT_EQ(five.sizeHint(), QSize(48, 20));
  AvatarStack one({"Ann"});
  EXPECT_EQ(one.sizeHint(), QSize(20, 20));
  AvatarStack none({});
  EXPECT_EQ(none.sizeHint(), QSize(0, 0));
}

TEST_F(BitsTest, StatusDotOffIgnoresItsColour) {
  // The window is passed as the parent and deletes the dots, so the test does not.
  auto* off = new StatusDot(false, 8, QColor(Qt::red), window.get());
  EXPECT_EQ(off->currentColor(), ColorFade::fade(AppPalette::light().muted, 0.35));
  auto* on = new StatusDot(true, 8, QColor(Qt::red), window.get());
  EXPECT_EQ(on->currentColor(), QColor(Qt::red));
  auto* plain = new StatusDot(true, 8, std::nullopt, window.get());
  EXPECT_EQ(plain->currentColor(), AppPalette::light().ink);
}

TEST_F(BitsTest, SectionCapsIsUpperCaseWithSpacingFromTheFactor) {
  SectionCaps caps("Your places", {}, 0.2);
  EXPECT_EQ(caps.text(), "YOUR PLACES");
  // The spacing is the factor times 11, here 2.2.
  EXPECT_DOUBLE_EQ(caps.textStyle().letterSpacing, 0.2 * 11);
  EXPECT_EQ(caps.textStyle().weight, 500);
}

}  // namespace
