/*
 * Shows toasts in a test window, moves a test clock by hand and checks what is on screen at exact
 * milliseconds. BrivoToast holds one current toast behind static calls, so the tests share that
 * state and ToastTest clears it after each one. advance() moves time, while settle() lets removed
 * views really be deleted; a view can stop being current before its object is gone. The two
 * parameterized fixtures run the same steps over kinds and over blank texts.
 */
#include "core/widgets/brivo_toast.h"

#include <QPointer>

#include "core/text/readable_text.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/modal_overlay.h"
#include "widget_fixture.h"

namespace {

class ToastTest : public WidgetFixture {
 protected:
  // A toast left up would still be current in the next test. settle() comes after hide() because
  // the view object outlives the moment it stops being current.
  void TearDown() override {
    BrivoToast::hide();
    settle();
  }
};

TEST_F(ToastTest, ANewToastReplacesTheOldOneAtOnceAndKeepsItsOwnTime) {
  BrivoToast::show(window.get(), "First");
  // A QPointer turns null when the view is deleted, so the test can later ask whether the object
  // is gone without touching freed memory.
  QPointer<ToastView> first = BrivoToast::current();
  ASSERT_TRUE(first);
  advance(1000);
  BrivoToast::show(window.get(), "Second", ToastKind::success);
  QPointer<ToastView> second = BrivoToast::current();
  ASSERT_NE(first, second);
  EXPECT_FALSE(first->isVisible());  // gone at once, no exit motion
  settle();
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(second->text(), "Second");
  EXPECT_EQ(second->motion(), 0.0);  // the newest one slides in
  advance(260);
  EXPECT_EQ(second->motion(), 1.0);

  // Now 1260 ms. When the first one's timer would have fired (2600), the second is untouched;
  // it leaves at its own time, 1000 + 2600.
  advance(2650 - 1260);
  EXPECT_FALSE(second->isLeaving());
  // The second toast was shown at 1000 and stays 2600, so 3599 is the last millisecond at which it
  // must still be staying.
  advance(3599 - 2650);
  EXPECT_FALSE(second->isLeaving());
  advance(1);
  EXPECT_TRUE(second->isLeaving());
}

struct TimingCase {
  ToastKind kind;
  // Milliseconds from show() to the start of the exit. The 200 ms exit comes on top: 2600 here
  // means gone at 2800.
  int leavesAfter;
};

class ToastTiming : public ToastTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(ToastTiming, LeavesAfterItsTimeAndIsGone200msLater) {
  BrivoToast::show(window.get(), "Saved", GetParam().kind);
  QPointer<ToastView> view = BrivoToast::current();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->timeOnScreen().count(), GetParam().leavesAfter);
  // For an error this stops at 4199, then 4200 starts the exit, 4399 is its last millisecond and
  // 4400 ends it.
  advance(GetParam().leavesAfter - 1);
  EXPECT_FALSE(view->isLeaving());
  EXPECT_EQ(view->motion(), 1.0);
  advance(1);
  EXPECT_TRUE(view->isLeaving());
  advance(199);
  // A leaving toast still counts as current until its exit motion has ended.
  EXPECT_EQ(BrivoToast::current(), view.data());
  EXPECT_GT(view->motion(), 0.0);
  advance(1);
  EXPECT_EQ(BrivoToast::current(), nullptr);
  settle();
  EXPECT_TRUE(view.isNull());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ToastTiming,
                         ::testing::Values(TimingCase{ToastKind::error, 4200},
                                           TimingCase{ToastKind::success, 2600},
                                           TimingCase{ToastKind::info, 2600},
                                           TimingCase{ToastKind::notice, 2600}));

struct BlankCase {
  const char* label;
  const char* text;
  ToastKind kind;
  const char* expected;  // null: nothing new shows and the current toast stays
};

class ToastBlankText : public ToastTest, public ::testing::WithParamInterface<BlankCase> {};

TEST_P(ToastBlankText, BlankTextIsDroppedExceptForErrors) {
  BrivoToast::show(window.get(), "Already here");
  // In the replaced case this pointer is only compared, not followed. No settle() runs in between,
  // so the old view still holds its address.
  ToastView* before = BrivoToast::current();
  BrivoToast::show(window.get(), GetParam().text, GetParam().kind);
  if (!GetParam().expected) {
    EXPECT_EQ(BrivoToast::current(), before);
    EXPECT_EQ(before->text(), "Already here");
  } else {
    ASSERT_NE(BrivoToast::current(), before);
    EXPECT_EQ(BrivoToast::current()->text(), GetParam().expected);
    // The rows that expect a text are the error rows, so the kind can be fixed here.
    EXPECT_EQ(BrivoToast::current()->kind(), ToastKind::error);
  }
}

// The label becomes part of the test name, where GoogleTest wants unique names of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, ToastBlankText,
    ::testing::Values(
        BlankCase{"emptyInfo", "", ToastKind::info, nullptr},
        BlankCase{"blankInfo", " \t\n ", ToastKind::info, nullptr},
        BlankCase{"blankSuccess", "   ", ToastKind::success, nullptr},
        BlankCase{"emptyError", "", ToastKind::error, "Something went wrong. Try again."},
        BlankCase{"blankError", "  \n", ToastKind::error, "Something went wrong. Try again."}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ToastTest, ShowsServiceTextInItsReadableForm) {
  const QString raw = R"({"message":"Couldn't book the table","code":"busy"})";
  BrivoToast::error(window.get(), raw);
  ASSERT_TRUE(BrivoToast::current());
  // The expected text comes from readableTitle() itself, so a change in its wording doesn't break
  // this test; only a toast that shows something else does.
  EXPECT_EQ(BrivoToast::current()->text(), readableTitle(raw));
}

TEST_F(ToastTest, TapDismissesEarlyWithTheExitMotion) {
  BrivoToast::success(window.get(), "Done");
  QPointer<ToastView> view = BrivoToast::current();
  advance(300);
  QTest::mouseClick(view, Qt::LeftButton);
  EXPECT_TRUE(view->isLeaving());
  QTest::mouseClick(view, Qt::LeftButton);  // leaving twice still ends in gone
  // The clock stands still between the two taps, so 200 ms covers the exit counted from either
  // one.
  advance(200);
  EXPECT_EQ(BrivoToast::current(), nullptr);
  settle();
  EXPECT_TRUE(view.isNull());
}

TEST_F(ToastTest, DragUpOrDownDismisses) {
  BrivoToast::show(window.get(), "Moved");
  QPointer<ToastView> view = BrivoToast::current();
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(20, 10));
  // Moves 40 px up, from y 10 to y −30, which ends above the toast's own top edge.
  QTest::mouseMove(view, QPoint(20, -30));
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(20, -30));
  EXPECT_TRUE(view->isLeaving());
}

TEST_F(ToastTest, HideWithoutToastOrTwiceDoesNothing) {
  BrivoToast::hide();
  BrivoToast::show(window.get(), "Here");
  BrivoToast::hide();
  BrivoToast::hide();
  EXPECT_EQ(BrivoToast::current(), nullptr);
  settle();
  EXPECT_EQ(clock->pendingCount(), 0);  // a hidden toast leaves no timer behind
}

TEST_F(ToastTest, NoContextShowsNothing) {
  BrivoToast::show(nullptr, "Lost");
  EXPECT_EQ(BrivoToast::current(), nullptr);
}

TEST_F(ToastTest, SitsNearTheTopWithinItsWidthLimits) {
  BrivoToast::show(window.get(), "Placed");
  ToastView* view = BrivoToast::current();
  EXPECT_EQ(view->y(), 12);
  EXPECT_EQ(view->width(), 420);
  EXPECT_EQ(view->x(), (480 - 420) / 2);
  // At 480 the 420 limit decides the width. At 300 the 16 px side margins do: 300 − 32 = 268. No
  // settle() is needed, as the toast follows the resize at once.
  window->resize(300, 600);
  EXPECT_EQ(view->width(), 300 - 32);
  EXPECT_EQ(view->x(), 16);
}

// The window's children paint in order: the last one is on top.
TEST_F(ToastTest, StaysAboveADialogOpenedAfterIt) {
  BrivoToast::show(window.get(), "Saved to your places", ToastKind::success);
  ToastView* toast = BrivoToast::current();
  ConfirmDialog* dialog = openConfirm(window.get(), "Delete", "Delete this conversation?", {}, {});
  settle();
  ASSERT_TRUE(dialog);
  ModalOverlay* overlay = ModalOverlay::topmost(window.get());
  ASSERT_TRUE(overlay);
  const QObjectList layers = window->children();
  EXPECT_GT(layers.indexOf(toast), layers.indexOf(overlay));
  // A tap on it reaches the toast, not the dimming.
  QWidget* hit = window->childAt(toast->geometry().center());
  // childAt() gives the deepest widget at the point, which may be a part inside the toast.
  EXPECT_TRUE(hit == toast || toast->isAncestorOf(hit));
  overlay->dismiss();
}

TEST_F(ToastTest, KindsHaveTheirColours) {
  const auto& p = AppPalette::light();
  EXPECT_EQ(toastColor(ToastKind::success, p), p.green);
  EXPECT_EQ(toastColor(ToastKind::error, p), p.danger);
  EXPECT_EQ(toastColor(ToastKind::info, p), p.muted);
  EXPECT_EQ(toastColor(ToastKind::notice, p), p.violet);
}

}  // namespace
