#include "core/design/drifting_row.h"

#include <QPushButton>
#include <QWheelEvent>

#include "widget_fixture.h"

namespace {

// Items 50 wide with the default gap of 8: one cycle of three is 174.
class DriftingRowTest : public WidgetFixture {
 protected:
  struct Built {
    int item;
    bool original;
  };
  std::vector<Built> built;

  DriftingRow* makeRow(int count, DriftingRowOptions options = {}, int width = 400) {
    auto* row = new DriftingRow(
        count,
        [this](int i, bool original) {
          built.push_back({i, original});
          auto* w = new QWidget;
          w->setFixedSize(50, 20);
          if (original) w->setObjectName(QStringLiteral("item-%1").arg(i));
          return w;
        },
        options, window.get());
    row->setGeometry(0, 100, width, row->sizeHint().height());
    row->show();
    return row;
  }
  static QList<int> items(const DriftingRow* row) {
    QList<int> out;
    for (const auto& p : row->placed()) out << p.item;
    return out;
  }
};

TEST_F(DriftingRowTest, TheStripRepeatsSeamlesslyAndOnlyFirstCopiesAreOriginal) {
  // Lead-in 200: item 0 starts 200 in, with the end of the strip before it.
  auto* row = makeRow(3, {.leadIn = 200, .enabled = false}, 700);
  EXPECT_DOUBLE_EQ(row->offset(), -200);
  const auto placed = row->placed();
  // From −200 to 500: …, 2 | 0, 1, 2, 0, 1, 2, … in both directions.
  const QList<int> seen = items(row);
  ASSERT_EQ(seen.size(), 13);
  for (qsizetype i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], (i + 2) % 3) << i;
  for (const auto& p : placed) {
    EXPECT_EQ(p.original, p.position >= 0 && p.position < 3) << p.position;
    EXPECT_EQ(p.widget->objectName().isEmpty(), !p.original);
  }
  // Position 0 (item 0) sits at the lead-in; position −1 is item 2, just before it.
  auto at = [&](qint64 pos) {
    for (const auto& p : placed)
      if (p.position == pos) return p;
    return DriftingRow::Placed{};
  };
  EXPECT_EQ(at(0).x, 200);
  EXPECT_EQ(at(-1).item, 2);
  EXPECT_EQ(at(-1).x, 200 - 58);
  EXPECT_EQ(at(-2).item, 1);
  EXPECT_EQ(at(3).item, 0);
  EXPECT_FALSE(at(3).original);
  int originals = 0;
  for (const auto& b : built) originals += b.original ? 1 : 0;
  EXPECT_EQ(originals, 3);
}

TEST_F(DriftingRowTest, DriftsAtItsSpeedOnTheClock) {
  auto* row = makeRow(3);
  EXPECT_TRUE(row->isDrifting());
  advance(10'000);
  EXPECT_NEAR(row->offset(), -8 + 240, 0.01);
  // Items that left the view were let go, so the strip stays as small as the view.
  EXPECT_LE(row->placed().size(), 400 / 58 + 2);
}

TEST_F(DriftingRowTest, PressStopsReleaseResumesThreeSecondsLater) {
  auto* row = makeRow(3);
  advance(1000);
  QTest::mousePress(row, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(row->isHeld());
  EXPECT_FALSE(row->isDrifting());
  const qreal stopped = row->offset();
  advance(5000);
  EXPECT_DOUBLE_EQ(row->offset(), stopped);
  QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(5, 5));
  advance(2999);
  EXPECT_FALSE(row->isDrifting());
  // Pressing again within the wait keeps it stopped and starts the wait over.
  QTest::mousePress(row, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(row->isWaitingToResume());
  advance(2000);
  EXPECT_FALSE(row->isDrifting());
  QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(5, 5));
  advance(2999);
  EXPECT_FALSE(row->isDrifting());
  advance(1);
  EXPECT_TRUE(row->isDrifting());
  EXPECT_FALSE(row->isHeld());
  advance(1000);
  // From where the user left it (frames come every 16 ms, so within one frame of 24 px).
  EXPECT_NEAR(row->offset(), stopped + 24, 24 * 0.016);
}

TEST_F(DriftingRowTest, ADragOverAnItemScrollsHoldsAndIsNoTap) {
  auto* row = makeRow(3);
  QWidget* item = row->placed().first().widget;
  auto* button = new QPushButton(item);
  button->setGeometry(0, 0, 50, 20);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  const qreal before = row->offset();
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(40, 10));
  QTest::mouseMove(button, QPoint(10, 10));
  QTest::mouseMove(button, QPoint(0, 10));
  EXPECT_NEAR(row->offset(), before + 40, 0.01);
  EXPECT_TRUE(row->isHeld());
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(0, 10));
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(row->isWaitingToResume());
  advance(3000);
  EXPECT_TRUE(row->isDrifting());
}

TEST_F(DriftingRowTest, StandsStillWhenMotionIsUnwantedButScrollsByHand) {
  struct Case {
    bool animations;
    bool accessible;
    bool enabled;
  };
  for (const Case c :
       {Case{false, false, true}, Case{true, true, true}, Case{true, false, false}}) {
    appearance->set(ColorScheme::noPreference, c.animations, c.accessible);
    auto* row = makeRow(3, {.enabled = c.enabled});
    EXPECT_FALSE(row->isDrifting());
    advance(5000);
    EXPECT_DOUBLE_EQ(row->offset(), -8);
    QWheelEvent wheel(QPointF(10, 10), row->mapToGlobal(QPointF(10, 10)), QPoint(0, 0),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(row, &wheel);
    EXPECT_GT(row->offset(), -8);
    delete row;
  }
  // The desktop turning animations back on lets a row drift.
  appearance->set(ColorScheme::noPreference, false, false);
  auto* row = makeRow(3);
  EXPECT_FALSE(row->isDrifting());
  appearance->set(ColorScheme::noPreference, true, false);
  EXPECT_TRUE(row->isDrifting());
}

TEST_F(DriftingRowTest, NoItemsNeverDrift) {
  auto* row = makeRow(0);
  EXPECT_FALSE(row->isDrifting());
  EXPECT_TRUE(row->placed().isEmpty());
}

}  // namespace
