// A count whose figures stand in equal cells and whose width is kept for its widest text.
#include "core/design/tabular_text.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

namespace {

TEST(TabularText, FiguresTakeCellsOfOneWidth) {
  TabularText text(TextStyle{.size = 13, .weight = 500});
  // The face's own figures differ in width; in cells they do not.
  const QFontMetricsF metrics(text.textStyle().font());
  ASSERT_NE(metrics.horizontalAdvance(QLatin1Char('1')),
            metrics.horizontalAdvance(QLatin1Char('8')));
  EXPECT_DOUBLE_EQ(text.tabularWidth("1 of 12"), text.tabularWidth("8 of 12"));
  EXPECT_DOUBLE_EQ(text.tabularWidth("11"), 2 * text.tabularWidth("7"));
  EXPECT_DOUBLE_EQ(text.tabularWidth(" of "), metrics.horizontalAdvance(" of "));
}

TEST(TabularText, KeepsTheReservedWidthAsTheCountChanges) {
  TabularText text(TextStyle{.size = 13, .weight = 500});
  text.setReserved("12 / 12");
  text.setText("1 / 12");
  const int width = text.sizeHint().width();
  for (int n = 2; n <= 12; ++n) {
    text.setText(QStringLiteral("%1 / 12").arg(n));
    EXPECT_EQ(text.sizeHint().width(), width) << n;
  }
  // Without a reserve it takes its own width.
  text.setReserved({});
  text.setText("1 / 12");
  EXPECT_LT(text.sizeHint().width(), width);
}

}  // namespace
