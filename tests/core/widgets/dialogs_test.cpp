/*
 * Opens confirm, prompt and time picker dialogs over a test window, answers them with real clicks
 * and keys, and checks what the caller is told. The open functions return the dialog and report
 * through a callback; confirm() and promptText() give a task that await() runs to its result.
 * However a dialog closes, the caller gets an answer: false for a confirm, an empty optional for
 * the others. The tests read that answer right after the input, without settle(), so it must
 * arrive synchronously.
 */
#include "core/widgets/dialogs.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "run_until.h"
#include "widget_fixture.h"

namespace {

class DialogTest : public WidgetFixture {};

TEST_F(DialogTest, ConfirmAnswersWithTheButtonPressed) {
  for (bool pressConfirm : {true, false}) {
    // Empty until the callback runs, so the comparison below fails for a missing answer as well as
    // for a wrong one.
    std::optional<bool> answer;
    auto* dialog = openConfirm(window.get(), "Delete", "Delete this conversation?",
                               {.message = QString("Its messages are deleted for good.")},
                               [&](bool yes) { answer = yes; });
    ASSERT_TRUE(dialog);
    EXPECT_EQ(ModalOverlay::topmost(window.get()), dialog);
    QTest::mouseClick(pressConfirm ? dialog->confirmButton() : dialog->cancelButton(),
                      Qt::LeftButton);
    EXPECT_EQ(answer, pressConfirm);
    // The dismissed dialog must be gone before the next round opens its own in the same window.
    settle();
    EXPECT_EQ(ModalOverlay::topmost(window.get()), nullptr);
  }
}

TEST_F(DialogTest, ConfirmTaskResolvesFromTheDialog) {
  auto task = confirm(window.get(), "Remove", "Remove this place?");
  bool clicked = false;
  const bool result = await(std::move(task), [&] {
    // confirm() hands back only a task, so the dialog has to be looked up in the window. The flag
    // keeps the click to one even if this step runs again while the dialog is still there.
    if (auto* d = window->findChild<ConfirmDialog*>(); d && !clicked) {
      clicked = true;
      QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
    }
  });
  EXPECT_TRUE(result);
}

TEST_F(DialogTest, ConfirmDismissedAnyOtherWayIsNo) {
  // Tapping the scrim outside the card.
  std::optional<bool> answer;
  auto* dialog = openConfirm(window.get(), "Delete", "Delete?", {}, [&](bool y) { answer = y; });
  QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(answer, false);
  // The back action.
  answer.reset();
  dialog = openConfirm(window.get(), "Delete", "Delete?", {}, [&](bool y) { answer = y; });
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_EQ(answer, false);
  // The window going away.
  answer.reset();
  openConfirm(window.get(), "Delete", "Delete?", {}, [&](bool y) { answer = y; });
  // Destroying the window must still run the callback, which writes to the local answer, so this
  // happens while the test body is alive. It comes last because window is null from here on.
  window.reset();
  EXPECT_EQ(answer, false);
}

TEST_F(DialogTest, DestructiveConfirmIsDrawnInDanger) {
  auto* plain = openConfirm(window.get(), "Leave", "Leave?", {}, [](bool) {});
  EXPECT_EQ(plain->confirmColor(), AppPalette::light().ink);
  plain->dismiss();
  auto* danger = openConfirm(window.get(), "Delete", "Delete?", {.destructive = true}, [](bool) {});
  EXPECT_EQ(danger->confirmColor(), AppPalette::light().danger);
  // Only the confirm button turns to the danger colour; cancel keeps the ink colour of a plain
  // dialog.
  EXPECT_EQ(danger->cancelColor(), AppPalette::light().ink);
  EXPECT_EQ(danger->confirmButton()->text(), "Delete");
  EXPECT_EQ(danger->cancelButton()->text(), "Cancel");
}

TEST_F(DialogTest, ConfirmWithoutWindowIsNo) {
  std::optional<bool> answer;
  // With no window there is no dialog to wait for, so the callback has already run with false when
  // the null pointer comes back.
  EXPECT_EQ(openConfirm(nullptr, "Delete", "Delete?", {}, [&](bool y) { answer = y; }), nullptr);
  EXPECT_EQ(answer, false);
}

struct PromptCase {
  const char* label;
  const char* typed;
  std::optional<QString> expected;
};

class PromptSave : public DialogTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(PromptSave, SaveTrimsAndBlankIsNothing) {
  // The outer optional tells whether the callback ran, the inner one what it was given. Saving
  // four spaces sets the outer and leaves the inner empty, which one optional could not tell from
  // no answer.
  std::optional<std::optional<QString>> answer;
  // A line count of 1 gives the single-line field, lineField(); the test with 4 lines uses
  // textField() instead.
  auto* dialog = openPrompt(window.get(), "Old name", "Rename conversation", 1,
                            [&](std::optional<QString> t) { answer = t; });
  ASSERT_TRUE(dialog->lineField());
  EXPECT_EQ(dialog->lineField()->text(), "Old name");
  EXPECT_TRUE(dialog->lineField()->hasFocus());
  dialog->lineField()->setText(GetParam().typed);
  QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PromptSave,
    ::testing::Values(PromptCase{"name", "Trip to Goa", QString("Trip to Goa")},
                      PromptCase{"padded", "  Trip to Goa \t", QString("Trip to Goa")},
                      PromptCase{"blank", "    ", std::nullopt},
                      PromptCase{"empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DialogTest, PromptDoneActionSavesLikeSave) {
  std::optional<std::optional<QString>> answer;
  auto* dialog = openPrompt(window.get(), "", "Rename conversation", 1,
                            [&](std::optional<QString> t) { answer = t; });
  QTest::keyClicks(dialog->lineField(), " Weekend ");
  QTest::keyClick(dialog->lineField(), Qt::Key_Return);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, QString("Weekend"));
}

TEST_F(DialogTest, PromptCancelOrOutsideIsNothing) {
  std::optional<std::optional<QString>> answer;
  // The field starts with a text that could be saved, so an empty answer shows that cancelling
  // doesn't hand the old name back.
  auto* dialog = openPrompt(window.get(), "Kept", "Rename conversation", 1,
                            [&](std::optional<QString> t) { answer = t; });
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, std::nullopt);
  answer.reset();
  dialog =
      openPrompt(window.get(), "Kept", "Rename", 1, [&](std::optional<QString> t) { answer = t; });
  QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, std::nullopt);
}

TEST_F(DialogTest, MultiLinePromptGrowsToItsLimitAndEnterSaves) {
  std::optional<std::optional<QString>> answer;
  auto* dialog = openPrompt(window.get(), "", "Edit what Brivo knows", 4,
                            [&](std::optional<QString> t) { answer = t; });
  ASSERT_TRUE(dialog->textField());
  EXPECT_TRUE(dialog->textField()->inputMethodHints() & Qt::ImhMultiLine);
  EXPECT_EQ(dialog->visibleLines(), 1);
  dialog->textField()->setPlainText("one\ntwo");
  EXPECT_EQ(dialog->visibleLines(), 2);
  dialog->textField()->setPlainText("1\n2\n3\n4\n5\n6");
  // Six lines show as four: the limit caps the height of the field, not its text, and the answer
  // below still holds all six.
  EXPECT_EQ(dialog->visibleLines(), 4);
  // Return saves here although the field takes several lines; it must not add a line break to the
  // answer.
  QTest::keyClick(dialog->textField(), Qt::Key_Return);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, QString("1\n2\n3\n4\n5\n6"));
}

TEST_F(DialogTest, PromptTaskResolvesWithNothingWhenDismissed) {
  auto task = promptText(window.get(), "x", "Rename conversation");
  bool pressed = false;
  const auto result = await(std::move(task), [&] {
    if (auto* d = window->findChild<PromptDialog*>(); d && !pressed) {
      pressed = true;
      QTest::keyClick(d, Qt::Key_Escape);
    }
  });
  EXPECT_EQ(result, std::nullopt);
}

TEST_F(DialogTest, KeyboardFocusStaysInsideTheDialog) {
  auto* underneath = new QLineEdit(window.get());
  underneath->show();
  auto* dialog = openConfirm(window.get(), "Delete", "Delete?", {}, [](bool) {});
  // Asking for focus behind an open dialog must not move it out of the dialog, or typed keys would
  // reach the covered page.
  underneath->setFocus();
  EXPECT_FALSE(underneath->hasFocus());
  EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(DialogTest, ShowErrorAndShowMessageUseTheToast) {
  showError(window.get(), std::make_exception_ptr(std::runtime_error("boom")));
  ASSERT_TRUE(BrivoToast::current());
  EXPECT_EQ(BrivoToast::current()->kind(), ToastKind::error);
  // The wording for an unknown exception is left open; it just may not be empty.
  EXPECT_FALSE(BrivoToast::current()->text().isEmpty());
  showMessage(window.get(), "Copied");
  EXPECT_EQ(BrivoToast::current()->kind(), ToastKind::info);
  EXPECT_EQ(BrivoToast::current()->text(), "Copied");
  // DialogTest has no toast cleanup of its own, and the current toast is shared through static
  // calls.
  BrivoToast::hide();
}

}  // namespace

namespace {

TEST_F(DialogTest, TimePickerStepsWithinTheHalfDayAndSettlesATypedNumber) {
  std::optional<std::optional<QTime>> answer;
  // 23:59 appears as 11 and 59, since the hour field counts within a half day.
  auto* picker = openTimePicker(window.get(), QTime(23, 59), [&](auto t) { answer = t; });
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->hourField()->text(), "11");
  EXPECT_EQ(picker->minuteField()->text(), "59");
  // The hour wraps within PM, the minute alone.
  QTest::keyClick(picker->hourField(), Qt::Key_Up);
  // Up takes 11 PM to 12 PM, which is noon, and minute 59 to 0 without carrying into the hour.
  // That gives 12:00, and one hour down gives 23:00.
  QTest::keyClick(picker->minuteField(), Qt::Key_Up);
  EXPECT_EQ(picker->time(), QTime(12, 0));
  QTest::keyClick(picker->hourField(), Qt::Key_Down);
  EXPECT_EQ(picker->time(), QTime(23, 0));
  // A typed minute beyond the clock settles on the nearest one; Enter chooses.
  picker->minuteField()->selectAll();
  // The digits replace the selected minute. 75 lies past 59 and settles there, while the hour
  // stays at 23.
  QTest::keyClicks(picker->minuteField(), "75");
  QTest::keyClick(picker->minuteField(), Qt::Key_Return);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, QTime(23, 59));
}

TEST_F(DialogTest, TimePickerClosedWithoutOkIsNoChoice) {
  std::optional<std::optional<QTime>> answer;
  auto* picker = openTimePicker(window.get(), QTime(8, 0), [&](auto t) { answer = t; });
  QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, std::nullopt);
  // Cleared so that the first answer can't stand in for the one that closing the window has to
  // give.
  answer.reset();
  openTimePicker(window.get(), QTime(8, 0), [&](auto t) { answer = t; });
  window.reset();
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, std::nullopt);
}

}  // namespace
