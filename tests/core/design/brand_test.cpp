/*
 * Covers the brand drawings: which mascot pose an activity text selects, which picture a pose
 * shows, how the mascot fades and bobs, and the geometry of the orb, logo, target glyph and dashed
 * outlines. The activity rules are a table run as one named test per row. The animation tests move
 * time forward through the fixture, so they check exact milliseconds without waiting. The geometry
 * tests call the size and path functions directly, without drawing.
 */
#include "core/design/brand.h"

#include <QPainterPath>

#include "core/design/glyphs.h"
#include "core/design/mascot_orb.h"
#include "core/widgets/app_logo.h"
#include "widget_fixture.h"

namespace {

// One activity and the pose it must give. The label becomes part of the test's name, so it has to
// be unique and made of letters, digits or underscores. An absent text and an empty one are
// separate rows, although both mean thinking.
struct ActivityCase {
  const char* label;
  std::optional<QString> text;
  bool listening;
  BrivoPose::Value expected;
};

class PoseForActivity : public ::testing::TestWithParam<ActivityCase> {};

// Rule order matters when a text fits several. "Search this page" is searching rather than
// browsing, "Calling about your routine" is calling rather than booking, and listening beats any
// text. Matches also count inside words, so "monkey" gives browsing through "key". A text that
// fits no rule gives thinking.
TEST_P(PoseForActivity, FirstMatchingRuleWins) {
  EXPECT_EQ(BrivoPose::forActivity(GetParam().text, GetParam().listening), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PoseForActivity,
    ::testing::Values(
        ActivityCase{"listeningWins", QString("Searching the web"), true, BrivoPose::listening},
        ActivityCase{"listeningNoText", std::nullopt, true, BrivoPose::listening},
        ActivityCase{"absent", std::nullopt, false, BrivoPose::thinking},
        ActivityCase{"empty", QString(""), false, BrivoPose::thinking},
        ActivityCase{"startsThinkingAnyCase", QString("THINKING about a page"), false,
                     BrivoPose::thinking},
        ActivityCase{"thinkingElsewhere", QString("Still thinking it over"), false,
                     BrivoPose::thinking},
        ActivityCase{"rules", QString("Checking your rules"), false, BrivoPose::thinking},
        ActivityCase{"onTheCall", QString("On the call with Dr. Rao"), false, BrivoPose::calling},
        ActivityCase{"calling", QString("Calling the restaurant"), false, BrivoPose::calling},
        ActivityCase{"search", QString("Searching flights"), false, BrivoPose::searching},
        ActivityCase{"readingAPage", QString("Reading a page about trains"), false,
                     BrivoPose::searching},
        ActivityCase{"memory", QString("Updating memory"), false, BrivoPose::remembering},
        ActivityCase{"skill", QString("Learning a skill"), false, BrivoPose::remembering},
        ActivityCase{"notifInWord", QString("Sending a notification"), false, BrivoPose::notifying},
        ActivityCase{"messagingYou", QString("Messaging you on WhatsApp"), false,
                     BrivoPose::notifying},
        ActivityCase{"signingIn", QString("Signing in to Swiggy"), false, BrivoPose::booking},
        ActivityCase{"routine", QString("Setting up a routine"), false, BrivoPose::booking},
        ActivityCase{"keyInWord", QString("Pressing a hotkey"), false, BrivoPose::browsing},
        ActivityCase{"monkey", QString("Looking at a monkey"), false, BrivoPose::browsing},
        ActivityCase{"scroll", QString("Scrolling down"), false, BrivoPose::browsing},
        ActivityCase{"searchBeforePage", QString("Search this page"), false, BrivoPose::searching},
        ActivityCase{"callingBeforeRoutine", QString("Calling about your routine"), false,
                     BrivoPose::calling},
        ActivityCase{"nothing", QString("Working on it"), false, BrivoPose::thinking}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(BrivoPose, EveryPoseNamesItsPicture) {
  const std::pair<BrivoPose::Value, const char*> expected[] = {
      {BrivoPose::hero, "mascot_cutout"},        {BrivoPose::listening, "mascot_listening"},
      {BrivoPose::thinking, "mascot_thinking"},  {BrivoPose::remembering, "mascot_thinking"},
      {BrivoPose::searching, "mascot_browsing"}, {BrivoPose::browsing, "mascot_browsing"},
      {BrivoPose::booking, "mascot_working"},    {BrivoPose::notifying, "mascot_working"},
      {BrivoPose::calling, "mascot_calling"},    {BrivoPose::celebrating, "mascot_done"},
      {BrivoPose::done, "mascot_done"},          {BrivoPose::sleeping, "mascot_sleeping"},
      {BrivoPose::confused, "mascot_confused"},  {BrivoPose::stuck, "mascot_stuck"}};
  // The count ties the table to the full set of poses: a new pose fails here until it gets a row.
  // Four pairs share a picture, such as searching and browsing, so 14 poses use 10 files.
  ASSERT_EQ(BrivoPose::all().size(), 14);
  for (const auto& [pose, file] : expected) {
    const QString asset = BrivoPose(pose).asset();
    EXPECT_EQ(asset, QStringLiteral("assets/brand/%1.svg").arg(file));
    // Every picture is in the resources and renders.
    EXPECT_FALSE(brandPicture(asset, QSizeF(24, 24), 1.0).isNull()) << file;
  }
}

class MascotTest : public WidgetFixture {};

TEST_F(MascotTest, PosesThatShareAPictureDoNotFade) {
  auto* mascot = new BrivoMascot(BrivoPose::thinking, 92, false, window.get());
  mascot->show();
  // What counts is the picture, not the pose: remembering shows the same file as thinking, so
  // there is nothing to fade between.
  mascot->setPose(BrivoPose::remembering);
  EXPECT_FALSE(mascot->isFading());
  mascot->setPose(BrivoPose::stuck);
  EXPECT_TRUE(mascot->isFading());
  // The fade lasts 280 ms: it still runs at 279 and is over one millisecond later.
  advance(279);
  EXPECT_TRUE(mascot->isFading());
  advance(1);
  EXPECT_FALSE(mascot->isFading());
}

TEST_F(MascotTest, BobRisesAndStopsWhereItIs) {
  auto* mascot = new BrivoMascot(BrivoPose::hero, 92, true, window.get());
  mascot->show();
  EXPECT_TRUE(mascot->isBobbing());
  advance(1600);
  EXPECT_NEAR(mascot->lift(), 2.5, 0.01);  // up over 1.6 s
  // This is past the top and on the way down. Only the bounds are checked, so the test doesn't
  // depend on the exact curve.
  advance(800);
  const qreal midway = mascot->lift();
  EXPECT_GT(midway, 0.0);
  EXPECT_LT(midway, 2.5);
  // Stopping holds the current height instead of dropping to zero. Another 500 ms must leave the
  // lift where it was.
  mascot->setBob(false);
  advance(500);
  EXPECT_FALSE(mascot->isBobbing());
  EXPECT_DOUBLE_EQ(mascot->lift(), midway);
  mascot->setBob(true);
  EXPECT_TRUE(mascot->isBobbing());
}

TEST_F(MascotTest, NoBobWhenTheDesktopAsksForLessMotion) {
  // The setting is changed before the mascot is built. It outweighs the bob asked for in the
  // constructor, and a new picture then appears at once.
  appearance->set(ColorScheme::noPreference, false, false);
  auto* mascot = new BrivoMascot(BrivoPose::hero, 92, true, window.get());
  mascot->show();
  EXPECT_FALSE(mascot->isBobbing());
  mascot->setPose(BrivoPose::stuck);
  EXPECT_FALSE(mascot->isFading());
}

TEST(MascotOrb, ColoursHaloAndArtFollowTheDiameter) {
  const auto& p = AppPalette::dark();
  EXPECT_EQ(MascotOrb::colorFor(MascotState::idle, p), p.green);
  EXPECT_EQ(MascotOrb::colorFor(MascotState::done, p), p.green);
  EXPECT_EQ(MascotOrb::colorFor(MascotState::listening, p), p.terracotta);
  EXPECT_EQ(MascotOrb::colorFor(MascotState::needsYou, p), p.terracotta);
  EXPECT_EQ(MascotOrb::colorFor(MascotState::searching, p), p.blue);
  EXPECT_EQ(MascotOrb::colorFor(MascotState::thinking, p), p.lilac);

  // The blur is 0.23 of the diameter with a ceiling of 24, so 64 gives 14.72.
  EXPECT_DOUBLE_EQ(MascotOrb::haloSigma(200), 24);  // 46 is capped
  EXPECT_DOUBLE_EQ(MascotOrb::haloSigma(64), 0.23 * 64);
  // The art takes 0.92 of the diameter: 64 × 0.92 = 58.88.
  EXPECT_DOUBLE_EQ(MascotOrb::artSize(64), 58.88);
  // At diameter 100 the halo is 64 wide and 42 high, and runs from y 53 to 95. It sits centred
  // across and low in the orb.
  const QRectF halo = MascotOrb::haloRect(100);
  EXPECT_DOUBLE_EQ(halo.left(), 18);
  EXPECT_DOUBLE_EQ(halo.right(), 82);
  EXPECT_DOUBLE_EQ(halo.bottom(), 95);
  EXPECT_DOUBLE_EQ(halo.height(), 42);

  const auto scaled = MascotArt::scaledShadows(p.glow, MascotOrb::artSize(64));
  // Shadows are designed for art 96 wide and shrink with it. The factor here is about 0.613, which
  // takes the blur from 20 to about 12.3. It is capped at 1, so art of 200 keeps a blur of 20.
  const qreal k = 58.88 / 96;
  EXPECT_DOUBLE_EQ(scaled[0].blurRadius, 20 * k);
  EXPECT_DOUBLE_EQ(scaled[0].offset.y(), 18 * k);
  // Large art never grows its shadow.
  EXPECT_DOUBLE_EQ(MascotArt::scaledShadows(p.glow, 200)[0].blurRadius, 20);
}

TEST_F(MascotTest, OrbHasItsKeyedDiscAndLabel) {
  // The orb is a local with a parent. It is destroyed when the test body ends and takes itself off
  // the window's child list, so the window won't delete it again.
  MascotOrb orb(MascotState::thinking, 64, window.get());
  EXPECT_NE(orb.findChild<QWidget*>("mascot-orb-disc"), nullptr);
  EXPECT_EQ(orb.accessibleName(), "Brivo");
  EXPECT_EQ(orb.currentColor(), AppPalette::light().lilac);
}

TEST_F(MascotTest, LogoTintsItsMarkByTheme) {
  auto* logo = new AppLogo(48, window.get());
  auto* mark = logo->findChild<BrivoMark*>();
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->currentColor(), AppPalette::light().ink);
  // The same mark is read again after the switch, so it must recolour itself in place. Light uses
  // the ink role, dark the logo tile's colour.
  AppTheme::dark().applyTo(window.get());
  EXPECT_EQ(mark->currentColor(), AppPalette::dark().logoTile);
  // 0.6 × 48 is 28.8, which rounds to 29.
  EXPECT_EQ(mark->sizeHint().height(), qRound(0.6 * 48));
}

TEST(TargetGlyph, ScalesTheTwentyFourUnitGrid) {
  // The rings have radii 10, 6 and 2 on the 24-unit grid. At size 17 the outer one is 10 × 17 / 24
  // = 7.083.
  const auto r = TargetGlyph::radiiAt(17);
  EXPECT_NEAR(r[0], 7.083, 0.001);
  EXPECT_NEAR(r[1], 4.25, 0.001);
  EXPECT_NEAR(r[2], 1.417, 0.001);
  EXPECT_NEAR(TargetGlyph::strokeAt(17), 1.9 * 17 / 24, 1e-9);
}

// Adds up the straight pieces of each subpath. Gaps between subpaths aren't counted, so for dashes
// this is the inked length. Curves would be measured along their flattened form.
qreal pathLength(const QPainterPath& path) {
  qreal total = 0;
  for (const QPolygonF& poly : path.toSubpathPolygons())
    for (qsizetype i = 1; i < poly.size(); ++i) total += QLineF(poly[i - 1], poly[i]).length();
  return total;
}

TEST(DashedOutline, AContourShorterThanOneDashIsOneDash) {
  QPainterPath shortLine;
  shortLine.moveTo(0, 0);
  shortLine.lineTo(2.5, 0);
  // The arguments after the path are dash and gap. The line is 2.5 long, less than the dash of 4,
  // and comes back whole as one piece.
  const QPainterPath dashes = DashedOutlinePainter::dashes(shortLine, 4, 3);
  EXPECT_EQ(dashes.toSubpathPolygons().size(), 1);
  EXPECT_NEAR(pathLength(dashes), 2.5, 1e-6);
}

TEST(DashedOutline, DashesRepeatAlongTheContourUntilItsEnd) {
  QPainterPath line;
  line.moveTo(0, 0);
  line.lineTo(20, 0);
  // 0–4, 7–11, 14–18: three dashes of 4.
  const QPainterPath dashes = DashedOutlinePainter::dashes(line, 4, 3);
  // The step is 4 + 3 = 7, so a fourth dash would start at 21, past the end at 20.
  EXPECT_EQ(dashes.toSubpathPolygons().size(), 3);
  EXPECT_NEAR(pathLength(dashes), 12, 1e-6);
}

TEST(DashedOutline, OutlineSitsInsideTheCanvasByHalfTheStroke) {
  // A stroke is centred on its path, so a width of 2 needs the path moved in by 1. Left becomes 1
  // and bottom 30 - 1 = 29, which keeps the ink inside the canvas.
  DashedOutlinePainter stadium{.color = Qt::black, .strokeWidth = 2};
  const QRectF r = stadium.outline(QSizeF(100, 30)).boundingRect();
  EXPECT_DOUBLE_EQ(r.left(), 1);
  EXPECT_DOUBLE_EQ(r.bottom(), 29);
  DashedOutlinePainter oval = stadium;
  oval.oval = true;
  EXPECT_TRUE(oval.shouldRepaint(stadium));
  // A different dash length alone doesn't ask for a repaint, unlike the change of shape above.
  DashedOutlinePainter longerDash = stadium;
  longerDash.dashLength = 9;
  EXPECT_FALSE(longerDash.shouldRepaint(stadium));
}

}  // namespace
