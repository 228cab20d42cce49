// The fitting engine of For You cards, on measured heights alone: rows that give way to a more
// line, message excerpts that share a line budget, sections that hide together, text that fills
// a height and bullet rows from text.
#include "features/for_you/presentation/widgets/for_you_fit.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>

namespace {

struct RowsCase {
  const char* name;
  for_you_fit::RowsInput input;
  int shownRows;
  qreal usedGap;
  int more;
  qreal height;
  bool overflowed;
};

std::vector<RowsCase> rowsCases() {
  const QList<qreal> three = {40, 40, 40};
  const QList<qreal> mores = {18, 18, 18};
  return {
      // 3·10 + 120 = 150 fits 200: gaps of exactly 10, one after the last row too.
      {"FitsWithFullGaps", {0, three, mores, 200}, 3, 10, 0, 150, false},
      // 3·6 + 120 ≤ 141 < 150: the gaps shrink evenly.
      {"GapsShrink", {0, three, mores, 141}, 3, 7, 0, 141, false},
      // 3·6 + 120 > 100; k = 2 needs 110, k = 1 needs 64: one row, "more 2", gap min(15, 42);
      // the box is as tall as what it shows.
      {"RowsGiveWay", {0, three, mores, 100}, 1, 15, 2, 40 + 15 + 18, false},
      // A header takes its height first: 100 - 30 = 70 leaves room for one row, gap 12.
      {"HeaderFirst", {30, three, mores, 100}, 1, 12, 2, 100, false},
      // Not even one row: the header and the more line for all three, clipped.
      {"NothingFits", {30, three, {18, 18, 50}, 60}, 0, 10, 3, 60, true},
      {"Unbounded", {0, three, mores, for_you_fit::kUnbounded}, 3, 10, 0, 150, false},
      {"NoRows", {20, {}, {}, 100}, 0, 10, 0, 20, false},
  };
}

class FitRowsTest : public ::testing::TestWithParam<RowsCase> {};

TEST_P(FitRowsTest, ShowsWhatFits) {
  const RowsCase& c = GetParam();
  const for_you_fit::RowsFit fit = for_you_fit::fitRows(c.input);
  EXPECT_EQ(fit.shownRows, c.shownRows);
  EXPECT_DOUBLE_EQ(fit.usedGap, c.usedGap);
  EXPECT_EQ(fit.more, c.more);
  EXPECT_DOUBLE_EQ(fit.height, c.height);
  EXPECT_EQ(fit.overflowed, c.overflowed);
}

INSTANTIATE_TEST_SUITE_P(Cases, FitRowsTest, ::testing::ValuesIn(rowsCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FitRows, PlacesHeaderRowsAndMoreLineTopToBottom) {
  const for_you_fit::RowsFit fit = for_you_fit::fitRows({30, {40, 40, 40}, {18, 18, 18}, 100});
  EXPECT_EQ(fit.tops, (QList<qreal>{0, 30, 30 + 40 + 12}));
  // A header measured at 0 px still has its place first, so the rows keep theirs.
  const for_you_fit::RowsFit flat = for_you_fit::fitRows({0, {40, 40}, {18, 18}, 200, true});
  EXPECT_EQ(flat.tops, (QList<qreal>{0, 0, 50}));
}

struct LinesCase {
  const char* name;
  for_you_fit::LinesInput input;
  int naturalLines;
  int first;
  int firstLines;
  bool cutFirst;
};

std::vector<LinesCase> linesCases() {
  return {
      // Five messages: only the last three count; the third-last shows first, whole.
      {"OnlyTheLastThree", {5, {2, 1, 1}, {1, 1, 1}, std::nullopt}, 4, 2, 2, false},
      // A cap of 1: only the last message, its prefix on, cut to one line.
      {"CapOfOne", {3, {2, 2, 3}, {1, 1, 2}, 1}, 5, 2, 1, true},
      // A cap of 3 with two plain lines after: the middle message leads, one line of it.
      {"CapDropsTheOldest", {3, {2, 2, 1}, {1, 2, 1}, 3}, 5, 1, 2, false},
      {"CapCutsToOneLine", {3, {3, 3, 1}, {2, 2, 1}, 2}, 6, 1, 1, true},
      {"NoMessages", {0, {}, {}, std::nullopt}, 0, 0, 0, false},
  };
}

class FitLinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(FitLinesTest, TheOldestMessagesGiveWayFirst) {
  const LinesCase& c = GetParam();
  const for_you_fit::LinesFit fit = for_you_fit::fitLines(c.input);
  EXPECT_EQ(fit.naturalLines, c.naturalLines);
  EXPECT_EQ(fit.first, c.first);
  EXPECT_EQ(fit.firstLines, c.firstLines);
  EXPECT_EQ(fit.cutFirst, c.cutFirst);
}

INSTANTIATE_TEST_SUITE_P(Cases, FitLinesTest, ::testing::ValuesIn(linesCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FitBudget, TheLastBlockIsCutFirstThenGetsBackWhatStillFits) {
  // Two blocks of 6 and 8 lines where 10 lines fit in all.
  int trials = 0;
  const auto fits = [&trials](const for_you_fit::Caps& caps) {
    ++trials;
    return caps[0].value_or(6) + caps[1].value_or(8) <= 10;
  };
  const for_you_fit::Caps caps = for_you_fit::fitBudget({6, 8}, fits);
  EXPECT_EQ(caps, (for_you_fit::Caps{std::nullopt, 4}));
  // One untouched trial, the cut to one line, log2(8) searches, the final trial.
  EXPECT_LE(trials, 1 + 1 + 3 + 1);

  // When the last block at one line is not enough, the one before is cut too.
  const for_you_fit::Caps both = for_you_fit::fitBudget(
      {6, 8}, [](const for_you_fit::Caps& c) { return c[0].value_or(6) + c[1].value_or(8) <= 4; });
  EXPECT_EQ(both, (for_you_fit::Caps{3, 1}));
  // Nothing fits: every block stays at one line, and rows then give way to the more line.
  EXPECT_EQ(for_you_fit::fitBudget({6, 8}, [](const for_you_fit::Caps&) { return false; }),
            (for_you_fit::Caps{1, 1}));
  EXPECT_EQ(for_you_fit::fitBudget({6, 8}, [](const for_you_fit::Caps&) { return true; }),
            (for_you_fit::Caps{std::nullopt, std::nullopt}));
}

TEST(FitOrShort, AShortBoxHidesEverySectionTogether) {
  EXPECT_FALSE(for_you_fit::fitOrShort(200, 50, 300).isShort);
  EXPECT_DOUBLE_EQ(for_you_fit::fitOrShort(200, 50, 300).childHeight, 300);  // exactly the box
  EXPECT_TRUE(for_you_fit::fitOrShort(200, 50, 180).isShort);
  EXPECT_DOUBLE_EQ(for_you_fit::fitOrShort(200, 50, 180).childHeight, 180);
  EXPECT_DOUBLE_EQ(for_you_fit::fitOrShort(200, 50, 120).childHeight,
                   150);  // the rest still needs 150
  EXPECT_FALSE(for_you_fit::fitOrShort(200, 50, for_you_fit::kUnbounded).isShort);
}

TEST(FillText, ShowsTheWholeLinesThatFit) {
  using for_you_fit::fillLines;
  using for_you_fit::fillRoom;
  using for_you_fit::kFillFallbackLines;
  using for_you_fit::kUnbounded;
  EXPECT_EQ(fillLines(50, 19.5), 2);  // floor(50.5 / 19.5)
  EXPECT_EQ(fillLines(10, 19.5), 0);
  EXPECT_EQ(fillLines(58.0, 19.5), 3);
  EXPECT_EQ(fillLines(kUnbounded, 19.5), kFillFallbackLines);
  EXPECT_DOUBLE_EQ(fillRoom(100, 130), 0);
}

TEST(ListRows, LinesBecomeRowsAndPlusLinesAreExtras) {
  EXPECT_EQ(for_you_fit::listRows(" One \n\n+2 more\n  \nThree", std::nullopt),
            (QList<for_you_fit::ListRow>{{"One", false}, {"+2 more", true}, {"Three", false}}));
  EXPECT_EQ(for_you_fit::listRows("a\nb\nc\nd\ne", 4).size(), 4);
  EXPECT_TRUE(for_you_fit::listRows("\n \n", std::nullopt).isEmpty());
}

TEST(TitleStyle, LargeIsTighter) {
  EXPECT_DOUBLE_EQ(forYouTitleStyle(ForYouSize::small).size, 21);
  EXPECT_DOUBLE_EQ(forYouTitleStyle(ForYouSize::medium).lineHeight, 1.25);
  EXPECT_DOUBLE_EQ(forYouTitleStyle(ForYouSize::large).letterSpacing, -0.5);
  EXPECT_EQ(forYouTitleStyle(ForYouSize::large).weight, 500);
}

TEST(FitRowsWidget, AnEmptyHeaderLeavesEveryRowInItsPlace) {
  const auto box = [](int height, const QString& name) {
    auto* w = new QWidget;
    w->setObjectName(name);
    w->setFixedHeight(height);
    return w;
  };
  QWidget card;
  card.resize(300, 300);
  ForYouFitRows rows(box(0, "header"), {box(40, "r1"), box(40, "r2")}, {}, &card);
  rows.setGeometry(0, 0, 300, 200);
  card.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(rows.findChild<QWidget*>("r1")->y(), 0);
  EXPECT_EQ(rows.findChild<QWidget*>("r2")->y(), 50);
}

// Three rows of 40 px and more lines of 18 px in 100 px: one row and "2 more" show; the rows left
// out are neither drawn nor announced.
TEST(FitRowsWidget, ShowsOnlyWhatFitsToTheEyeAndToAccessibility) {
  const auto box = [](int height, const QString& name) {
    auto* w = new QWidget;
    w->setObjectName(name);
    w->setFixedHeight(height);
    w->setAccessibleName(name);
    return w;
  };
  QWidget card;
  card.resize(300, 300);
  ForYouFitRows rows(
      nullptr, {box(40, "r1"), box(40, "r2"), box(40, "r3")},
      [&](int m) { return box(18, QStringLiteral("more-%1").arg(m)); }, &card);
  rows.setGeometry(0, 0, 300, 100);
  card.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(rows.shownRows(), 1);
  EXPECT_DOUBLE_EQ(rows.fit().usedGap, 15);
  EXPECT_TRUE(rows.findChild<QWidget*>("r2")->isHidden());
  EXPECT_EQ(rows.findChild<QWidget*>("more-2")->geometry().top(), 40 + 15);
  QAccessible::setActive(true);
  QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(&rows);
  ASSERT_NE(tree, nullptr);
  QStringList announced;
  for (int i = 0; i < tree->childCount(); ++i) announced << tree->child(i)->text(QAccessible::Name);
  EXPECT_EQ(announced, (QStringList{"r1", "more-2"}));
  // Given room, every row shows with gaps of 10 and no more line.
  rows.setGeometry(0, 0, 300, rows.heightForWidth(300));
  EXPECT_EQ(rows.shownRows(), 3);
  EXPECT_EQ(rows.heightForWidth(300), 150);
  EXPECT_TRUE(rows.findChild<QWidget*>("more-2")->isHidden());
}

}  // namespace
