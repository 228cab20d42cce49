/*
 * Runs the routines screen and its form against a fake service, from the list and its row menu to
 * creating, editing and deleting. Schedules travel as cron strings, so many checks pair the
 * sentence a user reads with the string that is sent. Time is moved by hand through clock, which
 * makes the rotating examples exact to the millisecond. Rows are redrawn after changes, so widgets
 * are looked up again by key and not kept. Held replies let a test look at the screen while a
 * request is still open.
 */
#include "features/settings/presentation/screens/routines_screen.h"

#include "core/design/brivo_switch.h"
#include "core/design/pills.h"
#include "core/errors/detach.h"
#include "core/widgets/popup_menu.h"
#include "features/settings/presentation/widgets/rotating_hint.h"
#include "features/settings/presentation/widgets/routine_form.h"
#include "settings_fixture.h"

namespace {

class RoutinesScreenTest : public SettingsFixture {
 protected:
  // Set by openScreen, or by the test itself where the load has to be held back or the steps are
  // written out.
  RoutinesScreen* screen = nullptr;

  void openScreen() {
    startSignedIn();
    screen = open<RoutinesScreen>();
  }
  // Returns the id the fake service gave the routine. Every routine gets the same next run, 6
  // March 2026 at 08:00 UTC, including paused ones, so a row without a next run has left it out by
  // choice.
  std::string seed(const std::string& name, const std::string& schedule, bool enabled = true,
                   std::optional<std::string> chat = std::nullopt) {
    return settings->addRoutine(name, "Do " + name, schedule, enabled, chat,
                                std::string("2026-03-06T08:00:00Z"))["id"];
  }
  // Null while no menu is open, which is what the waits below rely on.
  PopupMenu* menu() const { return window->findChild<PopupMenu*>(); }
  // Gives an empty list when no menu is open, so a lookup in it fails cleanly with -1.
  QStringList menuEntries() const {
    QStringList out;
    if (PopupMenu* m = menu())
      for (int i = 0; i < m->count(); ++i) out << m->item(i)->text();
    return out;
  }
  // Returns void because ASSERT macros need it. A failed assertion here ends only this helper, and
  // the calling test carries on.
  void choose(const QString& routineId, const QString& entry) {
    settle();  // a row drawn anew leaves its old button until the loop turns
    click(find("routine-menu-" + routineId));
    ASSERT_TRUE(runUntil([&] { return menu() != nullptr; }));
    const int index = menuEntries().indexOf(entry);
    ASSERT_GE(index, 0) << entry.toStdString();
    click(menu()->item(index));
    settle();
  }
  // Finishes the opening animation, which also moves the clock on by a second; tests that count
  // time have to allow for that.
  RoutineForm* openNew() {
    click(find("routine-add"));
    finishMotion();
    return find<RoutineForm>("routine-form");
  }
  // The second text of the empty state is the message, after the title. With fewer than two texts
  // the result is empty.
  QString emptyMessage() const {
    const QStringList texts = textsIn(find("settings-empty"));
    return texts.size() > 1 ? texts[1] : QString();
  }
};

// "0 8 * * 1-5" can be put into words, but "0 9 1 * *" names a day of the month and is shown raw.
// "Open chat" appears only for the routine that was given a chat.
TEST_F(RoutinesScreenTest, EachRowShowsItsScheduleAndNextRunAndTheMenuFitsTheRoutine) {
  const std::string chat = seed("Briefing", "0 8 * * 1-5", true, "c-9");
  const std::string paused = seed("Plants", "0 9 1 * *", false);
  openScreen();
  EXPECT_EQ(textsIn(screen->rowWidget(QString::fromStdString(chat))),
            QStringList({"Briefing", "Do Briefing", "Weekdays at 8:00 AM · next 6 Mar, 08:00"}));
  // A paused routine has no next run; an unread schedule shows as it is.
  EXPECT_EQ(textsIn(screen->rowWidget(QString::fromStdString(paused))),
            QStringList({"Plants", "Do Plants", "0 9 1 * *"}));
  EXPECT_FALSE(find<BrivoSwitch>("routine-switch-" + QString::fromStdString(paused))->isChecked());

  click(find("routine-menu-" + QString::fromStdString(paused)));
  ASSERT_TRUE(runUntil([&] { return menu() != nullptr; }));
  EXPECT_EQ(menuEntries(), QStringList({"Edit", "Run now", "Delete"}));
  // Closes the first menu so that the next wait is met by the new menu and not by this one.
  QTest::keyClick(menu(), Qt::Key_Escape);
  settle();
  click(find("routine-menu-" + QString::fromStdString(chat)));
  ASSERT_TRUE(runUntil([&] { return menu() != nullptr; }));
  EXPECT_EQ(menuEntries(), QStringList({"Edit", "Run now", "Open chat", "Delete"}));
  // Index 2 is "Open chat" in the four entries just checked.
  click(menu()->item(2));
  ASSERT_TRUE(runUntil([&] { return !navigator->calls.isEmpty(); }));
  EXPECT_EQ(navigator->calls, QStringList({"go /c/c-9"}));
}

TEST_F(RoutinesScreenTest, RunNowSaysWhetherARunWasQueued) {
  const QString id = QString::fromStdString(seed("Walk", "0 8 * * *"));
  openScreen();
  choose(id, "Run now");
  ASSERT_TRUE(runUntil([&] { return !toastText().isEmpty(); }));
  EXPECT_EQ(toastText(), "Walk queued.");
  EXPECT_EQ(BrivoToast::current()->kind(), ToastKind::success);
  // Without this the next wait would end at once on the first toast, which is still showing.
  BrivoToast::hide();
  // Replaces the normal reply for the second run only; queued being false turns the success toast
  // into an info one.
  service.enqueue("POST", "/v1/routines/" + id.toStdString() + "/run",
                  FakeService::Response::json(200, R"({"queued":false})"));
  choose(id, "Run now");
  ASSERT_TRUE(runUntil([&] { return !toastText().isEmpty(); }));
  EXPECT_EQ(toastText(), "Walk is still running.");
  EXPECT_EQ(BrivoToast::current()->kind(), ToastKind::info);
}

TEST_F(RoutinesScreenTest, TheSwitchPausesAtOnceAndComesBackWithTheErrorWhenRefused) {
  const QString id = QString::fromStdString(seed("Walk", "0 8 * * *"));
  openScreen();
  // Finds the switch anew each time, because changing the routine redraws its row and the old
  // switch may be gone.
  const auto toggle = [&] { return find<BrivoSwitch>("routine-switch-" + id); };
  // Holding the refusal opens a gap in which the switch is already off and the next run is gone,
  // though the service has not answered. Once released, the failure must turn the switch back on.
  service.enqueue("PATCH", "/v1/routines/" + id.toStdString(), held(failure(500, "Not now.")));
  click(toggle());
  settle();
  EXPECT_FALSE(toggle()->isChecked());
  EXPECT_FALSE(textsIn(screen->rowWidget(id)).last().contains("next"));
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return !toastText().isEmpty(); }));
  settle();
  EXPECT_EQ(toastText(), "Not now.");
  EXPECT_TRUE(toggle()->isChecked());
}

TEST_F(RoutinesScreenTest, AnEmptyLoadedListCyclesItsExamplesEveryThreeSeconds) {
  using namespace std::chrono_literals;
  startSignedIn();
  // The list stays unloaded until releaseHeld, so the first 3 seconds must not move the examples.
  service.enqueue("GET", "/v1/routines", held(FakeService::Response::json(200, R"({"items":[]})")));
  screen = show(new RoutinesScreen(*container));
  clock->advance(3s);
  EXPECT_EQ(screen->exampleIndex(), 0);  // not loaded: nothing turns
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return screen->shownState() == "empty"; }));
  settle();
  EXPECT_EQ(emptyMessage(), "Try “Remind me to call mom”.");
  clock->advance(3s);
  EXPECT_EQ(emptyMessage(), "Try “Order Diet Coke”.");
  // Nine seconds are three more steps, 1 to 4. The first example is back at index 4, so the index
  // keeps counting while the text wraps round.
  clock->advance(9s);
  EXPECT_EQ(emptyMessage(), "Try “Remind me to call mom”.");
  EXPECT_EQ(screen->exampleIndex(), 4);
}

TEST_F(RoutinesScreenTest, ABlankFormStartsAtEightEveryDayAndNeedsADay) {
  using namespace std::chrono_literals;
  openScreen();
  RoutineForm* form = openNew();
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->blank());
  EXPECT_EQ(textsIn(form).first(), "New routine");
  EXPECT_EQ(form->time(), QTime(8, 0));
  EXPECT_EQ(form->summary(), "Every day at 8:00 AM");
  EXPECT_EQ(find<StyledText>("routine-summary")->text(), "Every day at 8:00 AM");
  EXPECT_EQ(form->saveButton()->label(), "Create routine");
  EXPECT_EQ(form->deleteButton(), nullptr);
  EXPECT_TRUE(find<QLineEdit>("routine-name")->hasFocus());
  // Days run from 1 for Monday to 7 for Sunday. All start selected, so one click on each leaves
  // none, and the form then refuses to save until a day is picked.
  for (int day = 1; day <= 7; ++day) {
    EXPECT_TRUE(form->dayChip(day)->isSelected());
    click(form->dayChip(day));
  }
  EXPECT_EQ(find<StyledText>("routine-summary")->text(), "Pick at least one day");
  EXPECT_FALSE(form->saveButton()->isEnabled());
  click(form->dayChip(3));
  EXPECT_EQ(find<StyledText>("routine-summary")->text(), "Every Wednesday at 8:00 AM");
  EXPECT_TRUE(form->saveButton()->isEnabled());

  // The hints move together every 3 seconds, only while the fields are empty.
  EXPECT_EQ(form->nameHint()->text(), "Call mom");
  EXPECT_EQ(form->instructionHint()->text(), "\"Remind me to call mom\"");
  EXPECT_EQ(form->instructionHint()->prefix(), "Try ");
  // openNew let a second pass already.
  clock->advance(1999ms);
  EXPECT_EQ(form->nameHint()->text(), "Call mom");
  // One second from openNew, 1999 ms and this last one make exactly 3000 ms, so the hints turn
  // here and not earlier.
  clock->advance(1ms);
  EXPECT_EQ(form->nameHint()->text(), "Diet Coke");
  EXPECT_EQ(form->instructionHint()->text(), "\"Order Diet Coke\"");
  // The change is still under way after 210 ms and must be over after 420 ms.
  clock->advance(210ms);
  EXPECT_GT(form->nameHint()->progress(), 0.0);
  EXPECT_LT(form->nameHint()->progress(), 1.0);
  clock->advance(210ms);
  EXPECT_FALSE(form->nameHint()->isChanging());
  type(find<QLineEdit>("routine-name"), "Tea");
  EXPECT_FALSE(form->nameHint()->isVisible());
}

TEST_F(RoutinesScreenTest, BlankTextsAreRequiredAndAValidFormCreatesTheRoutine) {
  openScreen();
  RoutineForm* form = openNew();
  type(find<QLineEdit>("routine-name"), "   ");
  click(form->saveButton());
  settle();
  EXPECT_EQ(form->nameField()->errorShown(), "Required");
  EXPECT_EQ(form->instructionField()->errorShown(), "Required");
  EXPECT_EQ(service.count("POST", "/v1/routines"), 0);
  type(find<QLineEdit>("routine-name"), "Tea ");
  type(find<QPlainTextEdit>("routine-instruction"), "  Order green tea");
  // Starting from all seven days, these clicks leave Monday to Friday, the loop then leaves none,
  // and the last two clicks select Saturday and Sunday again. The selection passes through empty
  // without getting stuck.
  click(form->dayChip(6));
  click(form->dayChip(7));
  form->setTime(QTime(18, 30));
  for (int day = 1; day <= 5; ++day) click(form->dayChip(day));
  click(form->dayChip(6));
  click(form->dayChip(7));
  EXPECT_EQ(form->summary(), "Weekends at 6:30 PM");
  click(form->saveButton());
  ASSERT_TRUE(runUntil([&] { return sheet() == nullptr; }));
  // Cron counts Sunday as 0, so days 6 and 7 are sent as "0,6", and 18:30 becomes "30 18".
  EXPECT_EQ(bodyOf("POST", "/v1/routines").dump(),
            R"({"name":"Tea","instruction":"Order green tea","schedule":"30 18 * * 0,6"})");
  settle();
  EXPECT_EQ(screen->rowIds().size(), 1);
}

// The form can't express "0 9 1 * *" with its time and day chips, so saving another field must not
// overwrite the schedule with the form's defaults.
TEST_F(RoutinesScreenTest, EditingAnUnreadScheduleLeavesItOutUntilATimeIsChosen) {
  const QString id = QString::fromStdString(seed("Rent", "0 9 1 * *"));
  openScreen();
  choose(id, "Edit");
  finishMotion();
  RoutineForm* form = find<RoutineForm>("routine-form");
  ASSERT_TRUE(form);
  EXPECT_EQ(textsIn(form).first(), "Edit routine");
  EXPECT_EQ(form->timePill()->label(), "Change time");
  EXPECT_EQ(form->summary(), "0 9 1 * *");
  EXPECT_EQ(form->saveButton()->label(), "Save changes");
  EXPECT_FALSE(find<QLineEdit>("routine-name")->hasFocus());
  // All chips are selected although the routine runs once a month; they show defaults, while the
  // summary keeps the raw schedule.
  for (int day = 1; day <= 7; ++day) EXPECT_TRUE(form->dayChip(day)->isSelected());
  EXPECT_FALSE(form->nameHint()->isVisible());
  const std::string path = "/v1/routines/" + id.toStdString();

  // The keys are added to the stored name, turning "Rent" into "Rented". The patch then holds the
  // name alone.
  type(find<QLineEdit>("routine-name"), "ed");
  click(form->saveButton());
  ASSERT_TRUE(runUntil([&] { return sheet() == nullptr; }));
  EXPECT_EQ(bodyOf("PATCH", path).dump(), R"({"name":"Rented"})");
  // Drops the first patch so that the body read at the end belongs to the second save.
  service.clearRequests();

  // The picker chooses a time: the schedule is the client's own from then on.
  choose(id, "Edit");
  finishMotion();
  form = find<RoutineForm>("routine-form");
  click(form->timePill());
  ASSERT_TRUE(runUntil([&] { return window->findChild<TimePickerDialog*>(); }));
  auto* picker = window->findChild<TimePickerDialog*>();
  // The picker starts from the form's default of 8:00, not from the 9 in the unread schedule.
  EXPECT_EQ(picker->time(), QTime(8, 0));
  picker->setTime(QTime(7, 15));
  click(picker->okButton());
  // The chosen time reaches the form some turns after the dialog's button is clicked, so it is
  // awaited.
  ASSERT_TRUE(runUntil([&] { return form->time() == QTime(7, 15); }));
  EXPECT_EQ(form->summary(), "Every day at 7:15 AM");
  click(form->saveButton());
  ASSERT_TRUE(runUntil([&] { return sheet() == nullptr; }));
  // All seven days become "*", and the untouched name is left out.
  EXPECT_EQ(bodyOf("PATCH", path).dump(), R"({"schedule":"15 7 * * *"})");
}

TEST_F(RoutinesScreenTest, DeletingFromTheFormAsksAndACancelKeepsTheSheet) {
  const QString id = QString::fromStdString(seed("Walk", "0 8 * * *"));
  openScreen();
  choose(id, "Edit");
  finishMotion();
  click(find("routine-delete"));
  ASSERT_TRUE(runUntil([&] { return confirmDialog(); }));
  EXPECT_EQ(textsIn(confirmDialog()), QStringList({"Delete Walk?"}));
  answer(false);
  runUntil([] { return false; }, 50);
  // Cancelling the question must leave the form open under it, with no request sent.
  EXPECT_TRUE(sheet());
  EXPECT_EQ(service.count("DELETE", "/v1/routines/" + id.toStdString()), 0);
  click(find("routine-delete"));
  answer(true);
  ASSERT_TRUE(runUntil([&] { return sheet() == nullptr; }));
  ASSERT_TRUE(runUntil([&] { return screen->shownState() == "empty"; }));
}

TEST_F(RoutinesScreenTest, APrefilledFormCreatesTheRoutineForItsConnection) {
  using namespace std::chrono_literals;
  startSignedIn();
  screen = open<RoutinesScreen>();
  const RoutinePrefill prefill{.connectionId = "person-1",
                               .weekdays = QSet<int>{2, 4},
                               .hour = 19,
                               .instruction = "Call Grandma",
                               .name = "Grandma"};
  // The sheet's task is not awaited, since the test itself has to go on and press save.
  detach(showNewRoutineSheet(screen, *container, prefill), "test: prefilled routine");
  finishMotion();
  RoutineForm* form = find<RoutineForm>("routine-form");
  ASSERT_TRUE(form);
  EXPECT_FALSE(form->blank());
  EXPECT_EQ(form->time(), QTime(19, 0));
  EXPECT_EQ(form->summary(), "Tue, Thu at 7:00 PM");
  EXPECT_FALSE(find<QLineEdit>("routine-name")->hasFocus());
  // A prefilled form is not blank, so a full 3 seconds must leave the example index at 0.
  clock->advance(3s);
  EXPECT_EQ(form->exampleIndex(), 0);
  click(form->saveButton());
  ASSERT_TRUE(runUntil([&] { return sheet() == nullptr; }));
  // The set of days has no order of its own, yet the schedule lists them as "2,4". The connection
  // id is sent along, unlike in the body of a routine made from a blank form.
  EXPECT_EQ(bodyOf("POST", "/v1/routines").dump(),
            R"({"name":"Grandma","instruction":"Call Grandma","schedule":"0 19 * * 2,4",)"
            R"("connectionId":"person-1"})");
}

}  // namespace
