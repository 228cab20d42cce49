/*
 * Pins the two colour palettes value by value, then the operations built on them: mixing for theme
 * changes, lookup from a widget, mapping onto Qt's palette, and contrast. The role table drives
 * the exact checks through member pointers, and the later tests take their expected colours from
 * the palettes themselves. Mixing takes a position from 0 to 1 between the palette it is called on
 * and the one passed in. The contrast tests then check that marks drawn in palette colours can be
 * read on the palettes' own surfaces.
 */
#include "core/design/app_palette.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "core/design/app_theme.h"
#include "core/design/contrast.h"

namespace {

// One palette role with its expected values. The member pointer lets a single row read the same
// field from both palettes, and both numbers are 0xAARRGGBB, so opacity is checked along with
// colour.
struct RoleCase {
  const char* name;
  QColor AppPalette::*role;
  QRgb dark;
  QRgb light;
};

const RoleCase kRoles[] = {
    {"background", &AppPalette::background, 0xFF100D0A, 0xFFF8F3E6},
    {"ink", &AppPalette::ink, 0xFFF8F3E8, 0xFF14110E},
    {"card", &AppPalette::card, 0xFF1B1814, 0xFFFFFCF3},
    {"primary", &AppPalette::primary, 0xFFF8F3E8, 0xFF181512},
    {"onPrimary", &AppPalette::onPrimary, 0xFF14110E, 0xFFFBF6EB},
    {"secondary", &AppPalette::secondary, 0xFF25211D, 0xFFEAE4D7},
    {"onSecondary", &AppPalette::onSecondary, 0xFFF8F3E8, 0xFF181512},
    {"cardHigh", &AppPalette::cardHigh, 0xFF201C18, 0xFFEEE9DE},
    {"muted", &AppPalette::muted, 0xFFA39E94, 0xFF645C53},
    {"accent", &AppPalette::accent, 0xFF876655, 0xFFF8D2B9},
    {"danger", &AppPalette::danger, 0xFFE24947, 0xFFD73337},
    {"success", &AppPalette::success, 0xFF8DBB8E, 0xFF5E8F5F},
    {"hairline", &AppPalette::hairline, 0x1AEEEBE4, 0x1A221E1A},
    {"inputBorder", &AppPalette::inputBorder, 0x24EEEBE4, 0x24221E1A},
    {"glass", &AppPalette::glass, 0x9E13110F, 0xD1FFFCF3},
    {"focusBorder", &AppPalette::focusBorder, 0x59F8F3E8, 0x47181512},
    {"userBubble", &AppPalette::userBubble, 0xFFF8F3E8, 0xFF181512},
    {"logoTile", &AppPalette::logoTile, 0xFFFCF8F5, 0xFFFCF8F5},
    {"terracotta", &AppPalette::terracotta, 0xFFC08A6A, 0xFFFFCAAA},
    {"blue", &AppPalette::blue, 0xFF6799B7, 0xFFA5D2ED},
    {"green", &AppPalette::green, 0xFF7BA57C, 0xFFADD8AD},
    {"lilac", &AppPalette::lilac, 0xFFA28EBB, 0xFFD7C4EE},
    {"coral", &AppPalette::coral, 0xFFFBA290, 0xFFF7907C},
    {"violet", &AppPalette::violet, 0xFF9C86FF, 0xFF7D62FF},
    {"successStrong", &AppPalette::successStrong, 0xFF8DBB8E, 0xFF3F7A43},
    {"warning", &AppPalette::warning, 0xFFE59A62, 0xFFA9521A},
};

// The row count is asserted first, so a row lost from the table is noticed. Adding a row means
// raising the number too.
TEST(AppPalette, EveryRoleHasItsExactValueInBothPalettes) {
  ASSERT_EQ(std::size(kRoles), 26u);
  for (const auto& c : kRoles) {
    EXPECT_EQ((AppPalette::dark().*c.role).rgba(), c.dark) << c.name;
    EXPECT_EQ((AppPalette::light().*c.role).rgba(), c.light) << c.name;
  }
}

TEST(AppPalette, ShadowListsMatchTheirTables) {
  const auto& light = AppPalette::light();
  ASSERT_EQ(light.shadowSmall.size(), 2);
  // The values run colour, offset, blur, spread. Order in the list matters, because mixing pairs
  // shadows by position.
  EXPECT_EQ(light.shadowSmall[0], (BoxShadow{QColor::fromRgba(0x42181512), {0, 10}, 30, -24}));
  EXPECT_EQ(light.shadowSmall[1], (BoxShadow{QColor::fromRgba(0x0A181512), {0, 1}, 1, 0}));
  EXPECT_EQ(light.shadowLarge,
            (QList<BoxShadow>{{QColor::fromRgba(0x61181512), {0, 24}, 60, -30}}));
  EXPECT_EQ(light.glow, (QList<BoxShadow>{{QColor::fromRgba(0x29181512), {0, 18}, 20, 0}}));
  const auto& dark = AppPalette::dark();
  EXPECT_EQ(dark.shadowSmall, (QList<BoxShadow>{{QColor::fromRgba(0x66000000), {0, 1}, 2, 0}}));
  EXPECT_EQ(dark.shadowLarge, (QList<BoxShadow>{{QColor::fromRgba(0xE6000000), {0, 18}, 45, -24}}));
  EXPECT_EQ(dark.glow, (QList<BoxShadow>{{QColor::fromRgba(0x66000000), {0, 18}, 20, 0}}));
}

TEST(AppPalette, LerpEndsAreThePalettesAndMidpointMixesEveryChannel) {
  const auto& d = AppPalette::dark();
  const auto& l = AppPalette::light();
  // At 0 the colours and the large shadow are compared on their own. The small shadow lists differ
  // in length, one entry in dark and two in light, so they are left out here.
  EXPECT_EQ(d.lerp(&l, 0.0).colors(), d.colors());
  EXPECT_EQ(d.lerp(&l, 0.0).shadowLarge, d.shadowLarge);
  EXPECT_EQ(d.lerp(&l, 1.0), l);
  // Each channel is averaged by itself: red goes from 16 to 248 and gives 132 (0x84), green 13 to
  // 243 gives 128, blue 10 to 230 gives 120. A half is rounded up, as glass shows: 158 and 209
  // average 183.5 and give 184.
  const AppPalette mid = d.lerp(&l, 0.5);
  // background 0xFF100D0A → 0xFFF8F3E6
  EXPECT_EQ(mid.background.rgba(), qRgba(0x84, 0x80, 0x78, 0xFF));
  // hairline: alpha stays 0x1A while the colour moves
  EXPECT_EQ(mid.hairline.alpha(), 0x1A);
  // glass: alpha 0x9E → 0xD1
  EXPECT_EQ(mid.glass.alpha(), (0x9E + 0xD1 + 1) / 2);
}

TEST(AppPalette, LerpPairsShadowsByPositionAndShrinksTheUnpaired) {
  const auto& d = AppPalette::dark();
  const auto& l = AppPalette::light();
  const AppPalette mid = d.lerp(&l, 0.5);
  // The mix keeps the longer list's length. The size is asserted before indexing, since entry 1
  // exists only in the light palette.
  ASSERT_EQ(mid.shadowSmall.size(), 2);
  // First entries are paired: (0,1) blur 2 with (0,10) blur 30 spread -24.
  EXPECT_DOUBLE_EQ(mid.shadowSmall[0].offset.y(), 5.5);
  // Blur is (2 + 30) / 2 = 16 and spread is (0 - 24) / 2 = -12.
  EXPECT_DOUBLE_EQ(mid.shadowSmall[0].blurRadius, 16);
  EXPECT_DOUBLE_EQ(mid.shadowSmall[0].spreadRadius, -12);
  // The light palette's second entry has no partner: it grows in with t.
  EXPECT_DOUBLE_EQ(mid.shadowSmall[1].offset.y(), 0.5);
  // The unpaired shadow has blur 1 at full size, so half way through it has 0.5.
  EXPECT_DOUBLE_EQ(mid.shadowSmall[1].blurRadius, 0.5);
  EXPECT_DOUBLE_EQ(mid.shadowLarge[0].blurRadius, 52.5);
}

// A mix needs another AppPalette. For a different extension type or a null pointer the position is
// ignored and the receiver comes back as it was.
TEST(AppPalette, LerpWithSomethingElseReturnsThePaletteUnchanged) {
  struct OtherExtension : ThemeExtension {};
  OtherExtension other;
  EXPECT_EQ(AppPalette::dark().lerp(&other, 0.7), AppPalette::dark());
  EXPECT_EQ(AppPalette::light().lerp(nullptr, 0.3), AppPalette::light());
}

TEST(AppPalette, OfReadsTheNearestThemeAndFallsBackByBrightness) {
  QWidget root;
  // The theme is applied to the root only, so finding it from the child shows that lookup climbs
  // to the parent.
  QWidget child(&root);
  AppTheme::dark().applyTo(&root);
  EXPECT_EQ(AppPalette::of(&child), AppPalette::dark());

  // A theme that carries no palette: the built-in one of its brightness.
  AppTheme bare = AppTheme::dark();
  // Brightness is still dark after the reset, so the first fallback is the dark palette. Changing
  // brightness alone then switches it to light.
  bare.palette.reset();
  bare.applyTo(&root);
  EXPECT_EQ(AppPalette::of(&child), AppPalette::dark());
  bare.brightness = Brightness::light;
  bare.applyTo(&root);
  EXPECT_EQ(AppPalette::of(&child), AppPalette::light());

  // No theme of ours at all: judged by the widget's window colour.
  QWidget stranger;
  QPalette darkWindow;
  // This grey has a lightness of about 0.08, well under the 0.5 that divides dark from light.
  darkWindow.setColor(QPalette::Window, QColor(20, 20, 20));
  stranger.setPalette(darkWindow);
  EXPECT_EQ(AppPalette::of(&stranger), AppPalette::dark());
  // With no widget the default Qt palette is judged instead. It depends on the desktop the test
  // runs on, so the expected side is worked out from it.
  EXPECT_EQ(AppPalette::of(nullptr).background,
            QPalette().color(QPalette::Window).lightnessF() < 0.5 ? AppPalette::dark().background
                                                                  : AppPalette::light().background);
}

TEST(AppTheme, MapsRolesOntoQtPalette) {
  const QPalette q = AppTheme::light().qtPalette();
  const auto& l = AppPalette::light();
  EXPECT_EQ(q.color(QPalette::Window), l.background);
  EXPECT_EQ(q.color(QPalette::Text), l.ink);
  EXPECT_EQ(q.color(QPalette::Base), l.card);
  EXPECT_EQ(q.color(QPalette::PlaceholderText), l.muted);
  // The highlight is the accent at 0.6 of its opacity, not the plain role.
  EXPECT_EQ(q.color(QPalette::Highlight), ColorFade::fade(l.accent, 0.6));
}

TEST(Contrast, RatiosRunFromOneToTwentyOne) {
  // The WCAG ratio is (lighter + 0.05) / (darker + 0.05), so white and black give 1.05 / 0.05 =
  // 21. Swapping the arguments changes nothing.
  EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(QColor(0x645C53), QColor(0x645C53)), 1.0, 1e-9);
  // The first candidate that reads is taken; with none, the one that reads best.
  EXPECT_EQ(readableOn({Qt::white, Qt::black}, Qt::white, 3), QColor(Qt::black));
  // White on white is 1 and Qt's grey on white is about 2.6. Neither reaches 4.5, so the better of
  // the two is returned.
  EXPECT_EQ(readableOn({Qt::white, Qt::gray}, Qt::white, 4.5), QColor(Qt::gray));
}

// The accent's marks and the LIVE badge's word read on the card and on the page in both themes;
// the light theme's own terracotta does not, and gives way to the warning role.
TEST(Contrast, TheTerracottaMarkReadsOnBothSurfacesInBothThemes) {
  for (const AppPalette* p : {&AppPalette::light(), &AppPalette::dark()}) {
    EXPECT_GE(contrastRatio(terracottaMark(*p), p->card), 4.5);
    EXPECT_GE(contrastRatio(terracottaMark(*p), p->background), 4.5);
  }
  EXPECT_LT(contrastRatio(AppPalette::light().terracotta, AppPalette::light().card), 3);
  EXPECT_EQ(terracottaMark(AppPalette::light()), AppPalette::light().warning);
  EXPECT_EQ(terracottaMark(AppPalette::dark()), AppPalette::dark().terracotta);
}

TEST(Contrast, AMarkKeepsItsHueAndStepsUntilItReads) {
  // Every colour role as a mark on both themes' cards: it reads, and a role that already read is
  // left as it is.
  for (const AppPalette& p : {AppPalette::light(), AppPalette::dark()}) {
    for (const QColor& role : {p.terracotta, p.green, p.blue, p.primary, p.muted, p.ink}) {
      const QColor mark = markOn(role, p.card);
      EXPECT_GE(contrastRatio(mark, p.card), 3.0) << role.name().toStdString();
      if (contrastRatio(role, p.card) >= 3.0) {
        EXPECT_EQ(mark, role);
      }
      // Hue is compared only for colours with some saturation. Near grey it swings on tiny channel
      // changes, and a pure grey has none. The tolerance is a fraction of the full circle, so 0.02
      // is about 7 degrees.
      if (role.hslSaturationF() > 0.2) {
        EXPECT_NEAR(mark.hslHueF(), role.hslHueF(), 0.02);
      }
    }
  }
}

TEST(ColorFade, MultipliesOpacity) {
  // The factor scales the alpha already there: 255 × 0.5 rounds to 128, and 128 × 0.5 gives 64.
  // The colour channels stay as they are.
  EXPECT_EQ(ColorFade::fade(QColor::fromRgba(0xFF112233), 0.5).alpha(), 128);
  EXPECT_EQ(ColorFade::fade(QColor::fromRgba(0x80112233), 0.5).alpha(), 64);
  EXPECT_EQ(ColorFade::fade(QColor::fromRgba(0x80112233), 0.5).rgb(),
            QColor(0x11, 0x22, 0x33).rgb());
}

TEST(DisplayStyle, IsLightWithTightSpacing) {
  const TextStyle s = displayStyle(Qt::red, 34);
  EXPECT_EQ(s.weight, 300);
  EXPECT_DOUBLE_EQ(s.letterSpacing, -0.5);
  EXPECT_DOUBLE_EQ(s.lineHeight, 1.25);
  EXPECT_DOUBLE_EQ(s.size, 34);
  EXPECT_EQ(s.color, QColor(Qt::red));
}

}  // namespace
