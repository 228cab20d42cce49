#include "core/widgets/thin_scroll_bar.h"

#include <gmock/gmock.h>

#include <QScrollArea>
#include <QScrollBar>

#include "core/design/app_palette.h"
#include "widget_fixture.h"

namespace {

// A 300 px high view over content of the given height, its bar made thin.
class ThinScrollBarTest : public WidgetFixture {
 protected:
  QScrollBar* barOver(int contentHeight) {
    area = new QScrollArea(window.get());
    area->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setFixedSize(200, contentHeight);
    area->setWidget(content);
    area->setGeometry(0, 0, 240, 300);
    styleThinScrollBar(area->verticalScrollBar());
    area->show();
    settle();
    return area->verticalScrollBar();
  }

  // The smallest rectangle around what the bar paints, and the colour at its middle (premultiplied,
  // as painted).
  static std::pair<QRect, QRgb> painted(QScrollBar* bar) {
    const QImage picture =
        bar->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (qAlpha(picture.pixel(x, y)) > 0) box |= QRect(x, y, 1, 1);
    return {box, box.isEmpty() ? 0 : picture.pixel(box.center())};
  }

  static QRgb thumbIn(const AppPalette& palette) {
    return qPremultiply(ColorFade::fade(palette.muted, 0.45).rgba());
  }

  QScrollArea* area = nullptr;
};

// The same colour, but for the rounding of blending it (one step a channel).
MATCHER_P(IsPainted, expected, "") {
  const QRgb a = arg, b = expected;
  return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
         std::abs(qBlue(a) - qBlue(b)) <= 1 && std::abs(qAlpha(a) - qAlpha(b)) <= 1;
}

TEST_F(ThinScrollBarTest, AThumbWithoutTrackOrArrowsInsideAMargin) {
  QScrollBar* bar = barOver(2000);
  EXPECT_EQ(bar->width(), 8);
  // 300 of 2000 px shown: the thumb is that share of the 296 px between the margins.
  auto [box, color] = painted(bar);
  EXPECT_EQ(box, QRect(2, 2, 4, 44));
  EXPECT_THAT(color, IsPainted(thumbIn(AppPalette::light())));

  // A click below the thumb pages down: the bar is hit where it is drawn.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(4, 200));
  EXPECT_EQ(bar->value(), bar->pageStep());

  bar->setValue(bar->maximum());
  settle();
  EXPECT_EQ(painted(bar).first, QRect(2, 300 - 2 - 44, 4, 44));
  // A long page keeps a thumb that can be caught.
  EXPECT_EQ(painted(barOver(200000)).first.height(), 32);
}

TEST_F(ThinScrollBarTest, NothingToScrollDrawsNothingAndAThemeChangeRecolours) {
  QScrollBar* bar = barOver(2000);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  area->widget()->setFixedHeight(100);
  settle();
  ASSERT_TRUE(bar->isVisible());
  EXPECT_TRUE(painted(bar).first.isEmpty());

  area->widget()->setFixedHeight(2000);
  AppTheme::dark().applyTo(window.get());
  styleThinScrollBar(bar);
  settle();
  EXPECT_THAT(painted(bar).second, IsPainted(thumbIn(AppPalette::dark())));
}

}  // namespace
