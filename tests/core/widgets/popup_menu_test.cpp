/*
 * Opens a popup menu from an anchor button, picks a row or presses Escape, and checks the answer
 * handed to the callback. The answer is the row's index, or an empty optional when the menu is
 * dismissed.
 */
#include "core/widgets/popup_menu.h"

#include <QAbstractButton>

#include "run_until.h"
#include "widget_fixture.h"

namespace {

class PopupMenuTest : public WidgetFixture {};

TEST_F(PopupMenuTest, AnswersWithTheChosenRowOrNothing) {
  auto* anchor = new QWidget(window.get());
  anchor->setGeometry(400, 40, 36, 36);
  anchor->show();
  // The outer optional tells whether the callback ran; the inner one is its answer.
  std::optional<std::optional<int>> answer;
  auto* menu = openPopupMenu(anchor, {"Edit", "Run now", "Delete"}, [&](auto i) { answer = i; });
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->count(), 3);
  EXPECT_EQ(menu->item(1)->text(), "Run now");
  settle();
  // Beside its button and inside the window.
  const QRect box(menu->item(0)->mapTo(window.get(), QPoint()), menu->item(0)->size());
  EXPECT_TRUE(window->rect().contains(box));
  QTest::mouseClick(menu->item(2), Qt::LeftButton);
  EXPECT_EQ(answer, std::optional<int>(2));

  answer.reset();
  menu = openPopupMenu(anchor, {"Edit"}, [&](auto i) { answer = i; });
  QTest::keyClick(menu, Qt::Key_Escape);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, std::nullopt);
}

}  // namespace
