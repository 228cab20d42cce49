/*
 * Checks that the text and icon fonts load and hold what the tables promise, and that styled text
 * follows its theme and measures correctly. The font tests look at raw glyphs, because a missing
 * face or mark would otherwise be replaced silently. The text tests measure at given widths
 * without showing a window, covering cutting, scaling down, line height and the layout kept
 * between measurements.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>
#include <QWidget>

#include "core/design/app_theme.h"
#include "core/design/brivo_fonts.h"
#include "core/design/brivo_icon_table.h"
#include "core/design/brivo_icons.h"
#include "core/design/styled_text.h"

namespace {

TEST(BrivoFonts, LoadsTheShippedFacesFromTheBuildTree) {
  ASSERT_FALSE(brivoFontDirectories().isEmpty());
  EXPECT_EQ(brivoFontFamily(), "DM Sans");
  EXPECT_FALSE(iconFontFamily(false).isEmpty());
  EXPECT_FALSE(iconFontFamily(true).isEmpty());
  // The weights the styles ask for resolve to real faces, not a synthesised one.
  for (int weight : {300, 400, 500, 600, 700}) {
    // QFontInfo describes the face that was actually matched, while QFont only repeats the
    // request. A missing weight would therefore show up as a different number here.
    const QFont font = TextStyle{.size = 14, .weight = weight}.font();
    EXPECT_EQ(QFontInfo(font).family(), "DM Sans") << weight;
    EXPECT_EQ(QFontInfo(font).weight(), weight) << weight;
  }
}

TEST(BrivoIcons, EveryMarkHasAGlyphInBothFaces) {
  for (bool rounded : {false, true}) {
    QFont face(iconFontFamily(rounded));
    face.setPixelSize(24);
    const QRawFont raw = QRawFont::fromFont(face);
    for (BrivoIcon icon : allIcons()) {
      // Looking a mark up by its own name must lead back to it, so names and marks pair up in both
      // directions.
      EXPECT_EQ(iconNamed(iconName(icon)), icon);
      const char32_t cp = iconCodepoint(icon);
      EXPECT_TRUE(raw.supportsCharacter(uint(cp))) << iconName(icon).toStdString();
      // A glyph with no outline would leave the mark's place empty.
      const QList<quint32> glyph = raw.glyphIndexesForString(QString::fromUcs4(&cp, 1));
      // The next check reads the first entry, so a wrong count has to stop the test here.
      ASSERT_EQ(glyph.size(), 1);
      EXPECT_FALSE(raw.pathForGlyph(glyph[0]).isEmpty()) << iconName(icon).toStdString();
    }
  }
  // The marks are numbered from 0 with target as the last. A mark added after it, or one left out
  // of the list, breaks this equality.
  EXPECT_EQ(allIcons().size(), int(BrivoIcon::target) + 1);
  EXPECT_EQ(iconNamed("no_such_icon"), std::nullopt);
  EXPECT_EQ(iconCodepoint(BrivoIcon::arrowBack), U'\uE5C4');
}

TEST(BrivoIcons, NamesAndCodePointsAreDistinct) {
  QSet<QString> names;
  QSet<uint> codepoints;
  for (BrivoIcon icon : allIcons()) {
    // Both sets are checked before the insert, so the second user of a name or code point is the
    // one reported. Two marks with one name couldn't both be found by name.
    EXPECT_FALSE(names.contains(iconName(icon))) << iconName(icon).toStdString();
    EXPECT_FALSE(codepoints.contains(uint(iconCodepoint(icon)))) << iconName(icon).toStdString();
    names.insert(iconName(icon));
    codepoints.insert(uint(iconCodepoint(icon)));
  }
}

// The face turns each ligature name into one glyph: the one drawn for the mark's code point.
TEST(BrivoIcons, EachNameIsTheLigatureOfItsCodePoint) {
  for (bool rounded : {false, true}) {
    QFont face(iconFontFamily(rounded));
    face.setPixelSize(24);
    const QRawFont raw = QRawFont::fromFont(face);
    for (BrivoIcon icon : allIcons()) {
      const char32_t cp = iconCodepoint(icon);
      const QList<quint32> expected = raw.glyphIndexesForString(QString::fromUcs4(&cp, 1));
      ASSERT_EQ(expected.size(), 1);
      // The layout shapes the name as text, which is where ligatures are applied. If the face had
      // none for a name, there would be one glyph per letter and the lists would differ.
      QTextLayout layout(iconName(icon), face);
      layout.beginLayout();
      // glyphRuns() has nothing to return until a line has been created between beginLayout() and
      // endLayout().
      layout.createLine();
      layout.endLayout();
      QList<quint32> shaped;
      // One text can be split into several runs, so their glyphs are joined before comparing.
      for (const QGlyphRun& run : layout.glyphRuns()) shaped += run.glyphIndexes();
      EXPECT_EQ(shaped, expected) << iconName(icon).toStdString() << (rounded ? " rounded" : "");
    }
  }
}

TEST(AppTheme, AWidgetFollowsATheThemeChange) {
  QWidget root;
  auto* text = new StyledText("Hello", TextStyle{.size = 14}, {}, &root);
  AppTheme::light().applyTo(&root);
  EXPECT_EQ(text->currentColor(), AppPalette::light().ink);
  // The label isn't rebuilt or told directly: applying a theme to its parent must reach it. Both
  // its own colour and the Qt palette roles have to change.
  AppTheme::dark().applyTo(&root);
  EXPECT_EQ(text->currentColor(), AppPalette::dark().ink);
  EXPECT_EQ(root.palette().color(QPalette::Window), AppPalette::dark().background);
  EXPECT_EQ(text->palette().color(QPalette::Text), AppPalette::dark().ink);
  // A palette part-way through the theme animation is carried as it is.
  const AppPalette mid = AppPalette::light().lerp(&AppPalette::dark(), 0.5);
  // The mixed palette equals neither built-in one, so a lookup that fell back by brightness would
  // fail here.
  AppTheme::fromPalette(mid, Brightness::dark).applyTo(&root);
  EXPECT_EQ(AppPalette::of(text), mid);
}

TEST(StyledText, CutsAfterItsLinesAndScalesDownToFit) {
  StyledText oneLine("A sentence that is far too long for the room it gets", TextStyle{.size = 14});
  oneLine.setMaxLines(1);
  // At 80 the sentence doesn't fit in one line, so the line ends in an ellipsis (U+2026). At 1000
  // it fits and nothing is cut.
  EXPECT_TRUE(oneLine.isCut(80));
  EXPECT_TRUE(oneLine.visibleLines(80).constFirst().endsWith(QChar(0x2026)));
  EXPECT_FALSE(oneLine.isCut(1000));

  StyledText three(QString("word ").repeated(60).trimmed(), TextStyle{.size = 14});
  three.setMaxLines(3);
  EXPECT_EQ(three.visibleLines(120).size(), 3);
  EXPECT_TRUE(three.isCut(120));
  EXPECT_TRUE(three.visibleLines(120).constLast().endsWith(QChar(0x2026)));
  // The height is rounded up once for the whole block. Rounding each line first could add up to a
  // pixel per line.
  EXPECT_EQ(three.heightForWidth(120),
            qCeil(3 * QFontMetricsF(TextStyle{.size = 14}.font()).height()));

  StyledText fit("Connect everything", TextStyle{.size = 15});
  fit.setScaleDown(true);
  // Scaling shrinks text to the width but doesn't enlarge it, so a width of 1000 gives exactly 1.
  // The scaled text stays on one line, uncut.
  EXPECT_LT(fit.scaleAt(40), 1.0);
  EXPECT_EQ(fit.scaleAt(1000), 1.0);
  EXPECT_EQ(fit.visibleLines(40), QStringList{"Connect everything"});

  // Markup is text like any other.
  StyledText markup("<b>bold</b>", TextStyle{.size = 14});
  EXPECT_EQ(markup.visibleLines(500), QStringList{"<b>bold</b>"});
}

TEST(StyledText, AKeptLayoutFollowsEveryChangeOfTextOrStyle) {
  // The layout is kept between measurements at one width: each setter must drop it.
  StyledText text(QString("word ").repeated(12).trimmed(), TextStyle{.size = 14});
  const int width = 150;
  const qsizetype wrapped = text.visibleLines(width).size();
  const qreal natural = text.naturalWidth();
  // The later checks need a start of more than two lines. Otherwise a limit of 2 would cut nothing
  // and prove nothing.
  ASSERT_GT(wrapped, 2);

  text.setText("short");
  EXPECT_EQ(text.visibleLines(width), QStringList{"short"});
  EXPECT_LT(text.naturalWidth(), natural);

  text.setText(QString("word ").repeated(12).trimmed());
  // Twice the font size at the same width needs more lines. A layout left over from size 14 would
  // still give the old count.
  text.setTextStyle(TextStyle{.size = 28});
  EXPECT_GT(text.visibleLines(width).size(), wrapped);
  EXPECT_GT(text.naturalWidth(), natural);

  text.setMaxLines(2);
  EXPECT_EQ(text.visibleLines(width).size(), 2);
  EXPECT_TRUE(text.isCut(width));

  // Scaling down takes over from the limit of two lines: the text becomes one smaller line and no
  // longer counts as cut.
  text.setScaleDown(true);
  EXPECT_EQ(text.visibleLines(width).size(), 1);
  EXPECT_FALSE(text.isCut(width));
}

TEST(StyledText, LineHeightSetsTheLineBox) {
  StyledText text("One\nTwo", TextStyle{.size = 20, .lineHeight = 1.5});
  EXPECT_EQ(text.visibleLines(500), (QStringList{"One", "Two"}));
  // Each line is 20 × 1.5 = 30 high, and the line break makes two of them, so 60.
  EXPECT_EQ(text.heightForWidth(500), 60);
}

}  // namespace
