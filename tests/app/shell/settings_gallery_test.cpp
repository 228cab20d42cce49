// The settings screens inside the shell, in the light and the dark theme, against their
// reference pictures: the lists, their forms, the empty and failed states. Set BRIVO_GALLERY_PNG to
// a path prefix to save the pictures (prefix-settings-memory.png …) for a look.
#include <QImage>

#include "core/errors/detach.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/popup_menu.h"
#include "fake_settings_routes.h"
#include "features/settings/presentation/screens/memory_screen.h"
#include "features/settings/presentation/screens/passwords_screen.h"
#include "features/settings/presentation/screens/routines_screen.h"
#include "features/settings/presentation/screens/rules_screen.h"
#include "features/settings/presentation/widgets/routine_form.h"
#include "shell_fixture.h"
#include "themed_shots.h"

namespace {

// A test fills settings and queues its failures first, then starts the shell, goes to a screen and
// shoots it. Records added before the start are there for the screen's first load, so no test has
// to refresh a list.
class SettingsGallery : public ShellFixture {
 protected:
  // The routes go onto the base fixture's service while this member is initialised. The base part
  // is built by then and the test body has not begun, so a test can add records at once.
  std::shared_ptr<FakeSettings> settings = installSettingsRoutes(service);

  // The shell over the router with every feature's screens.
  void startWithScreens() { startShellWithScreens(); }

  // S is the screen class expected at the location. go() settles only once, which need not be
  // enough for a list to arrive, so current() does the waiting.
  template <class S>
  S* goTo(const QString& location) {
    go(location);
    return current<S>();
  }
  // The screen on top once its list has loaded.
  template <class S>
  S* current() {
    // The cast is repeated on each poll because the router may still show another screen, and a
    // cast that fails gives null. An error or an empty list ends the wait too, since only
    // "loading" holds it. A timeout is recorded without stopping the test, and the pointer may
    // then be null, so callers that use the result assert it first.
    S* screen = nullptr;
    EXPECT_TRUE(runUntil([&] {
      screen = qobject_cast<S*>(router->currentScreen());
      return screen && screen->shownState() != "loading";
    }));
    settle();
    finishMotion();
    return screen;
  }

  // The window in each theme; every element named must lie inside it.
  void shoot(const QString& name, const QStringList& inside = {}) {
    // The step moves the fake clock 400 ms on whenever it runs, so a picture does not catch a
    // sheet or menu half way through its movement.
    shootBothThemes(
        *window, QStringLiteral("settings-") + name,
        [this] {
          settle();
          finishMotion();
        },
        0.03);
    // The check comes after the pictures and uses the layout they left behind. A nested widget's
    // own position is relative to its parent, so its corner is mapped to the window before the two
    // rectangles are compared. A missing key ends this helper only: the later keys go unchecked,
    // but the calling test carries on.
    for (const QString& key : inside) {
      QWidget* w = window->findChild<QWidget*>(key);
      ASSERT_TRUE(w) << key.toStdString();
      const QRect box(w->mapTo(window.get(), QPoint()), w->size());
      EXPECT_TRUE(window->rect().contains(box)) << key.toStdString();
    }
  }

  // Gives null when no sheet is open. The tests close one sheet and finish its motion before
  // opening the next, so that the search does not find the old one.
  BrivoSheet* sheet() const { return window->findChild<BrivoSheet*>(); }
};

TEST_F(SettingsGallery, MemoryWithItsComposerAndAFailedAdd) {
  settings->addMemory("Allergic to peanuts — tell restaurants when booking.",
                      "2026-02-20T12:00:00Z");
  settings->addMemory("Works from home on Fridays.", "2026-03-04T08:00:00Z");
  settings->addMemory(
      "Prefers aisle seats on flights longer than two hours; window seats "
      "otherwise, and never the last row.",
      "2026-03-05T08:30:00Z");
  startWithScreens();
  auto* screen = goTo<MemoryScreen>("/memory");
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->rowIds().size(), 3);
  shoot("memory", {"memory-field", "memory-add", "forget-m3", "settings-refresh"});
  // The failure is queued after the list has loaded and for POST only, so it meets the add and
  // leaves the three rows in place.
  service.enqueue("POST", "/v1/memories",
                  FakeService::Response::json(503, R"({"error":{"message":"Memory is busy."}})"));
  screen->composer()->field()->setText("Likes jazz");
  // The fake clock stands still unless moved. The second argument pushes it on a second at a time
  // during the wait, so a delay measured on it can run out.
  await(screen->composer()->submit(), [&] { clock->advance(std::chrono::seconds(1)); });
  shoot("memory-error", {"memory-error"});
}

TEST_F(SettingsGallery, RulesAndTheNewRuleForm) {
  // One rule for each of the three actions, so that the picture shows "ask", "never" and "allow"
  // side by side.
  settings->addRule("Pay for anything over £50", "ask");
  settings->addRule("Reply to newsletters or cold emails from people I don't know", "never");
  settings->addRule("Book a table for two at places I've been before", "allow");
  startWithScreens();
  auto* screen = goTo<RulesScreen>("/rules");
  ASSERT_TRUE(screen);
  shoot("rules", {"rule-add", "delete-rule-r1"});
  screen->openNewRule();
  finishMotion();
  shoot("rules-form", {"rule-action", "rule-save"});
}

TEST_F(SettingsGallery, RoutinesTheirMenuAndTheForm) {
  // The schedules are cron lines and cover three shapes: 18:30 on Sundays and Wednesdays, 09:00 on
  // the first of the month, and 08:00 from Monday to Friday.
  settings->addRoutine("Water the plants", "Remind me to water the plants on the balcony",
                       "30 18 * * 0,3", false);
  settings->addRoutine("Rent", "Pay the rent from the joint account", "0 9 1 * *");
  settings->addRoutine("Morning briefing",
                       "Summarise today's calendar and unread email, and tell me about anything "
                       "that needs an answer before noon. Skip newsletters.",
                       "0 8 * * 1-5", true, std::string("c-1"),
                       std::string("2026-03-06T08:00:00Z"));
  startWithScreens();
  auto* screen = goTo<RoutinesScreen>("/routines");
  ASSERT_TRUE(screen);
  shoot("routines", {"routine-add", "routine-switch-rt3", "routine-menu-rt3"});
  click(window->findChild<QWidget*>("routine-menu-rt3"));
  settle();
  shoot("routines-menu", {"popup-menu"});
  // The menu has to be gone before the next click, which is meant for the add button beneath it.
  QTest::keyClick(window->findChild<PopupMenu*>(), Qt::Key_Escape);
  settle();
  click(window->findChild<QWidget*>("routine-add"));
  finishMotion();
  shoot("routine-new", {"routine-save"});
  click(sheet()->closeButton());
  finishMotion();
  // The task is detached, not awaited, because the test goes on working with the sheet while it is
  // open. Index 1 is the second routine in the provider's order, and reading it relies on goTo()
  // having waited for the list.
  detach(
      showEditRoutineSheet(screen, *container, container->readState(routinesProvider).value()[1]),
      "gallery: edit routine");
  finishMotion();
  shoot("routine-edit", {"routine-time"});
  click(window->findChild<QWidget*>("routine-time"));
  finishMotion();
  ASSERT_TRUE(window->findChild<TimePickerDialog*>());
  shoot("routine-time", {"time-hour", "time-minute", "time-half"});
}

TEST_F(SettingsGallery, EmptyRoutinesAndAFailedFirstLoad) {
  // Queued before the start so that it answers the first load of the rules. The visit to the
  // routines in between asks for another path and does not use it up.
  service.enqueue("GET", "/v1/rules",
                  FakeService::Response::json(500, R"({"error":{"message":"Rules are down."}})"));
  startWithScreens();
  goTo<RoutinesScreen>("/routines");
  shoot("routines-empty", {"settings-empty"});
  goTo<RulesScreen>("/rules");
  shoot("rules-error", {"settings-retry"});
}

TEST_F(SettingsGallery, PasswordsTheirFormsAndSavedSignIns) {
  settings->addPassword("bank.example.com", "ada.lovelace", "1password",
                        std::string("Shared with Sam"));
  settings->addPassword("github.com", "ada@example.com");
  settings->addSession("booking.com", "1password", "2026-03-04T16:20:00Z");
  settings->addSession("amazon.com", "local", "2026-03-05T08:00:00Z");
  startWithScreens();
  auto* screen = goTo<PasswordsScreen>("/passwords");
  ASSERT_TRUE(screen);
  shoot("passwords", {"password-add", "passwords-saved-sign-ins", "password-p1"});
  screen->openAdd();
  finishMotion();
  auto* form = window->findChild<AddPasswordForm*>();
  ASSERT_TRUE(form);
  detach(form->save(), "gallery: save");  // every field is empty: three messages
  settle();
  shoot("password-add", {"password-save", "password-field-reveal"});
  click(sheet()->closeButton());
  finishMotion();
  // Like the routine above, this takes the second entry of a list that has already loaded.
  screen->openChange(container->readState(passwordsProvider).value()[1]);
  finishMotion();
  shoot("password-change", {"password-save"});
  click(sheet()->closeButton());
  finishMotion();
  click(window->findChild<QWidget*>("passwords-saved-sign-ins"));
  // Waiting for the location first separates a click that led nowhere from a screen that never
  // finished loading.
  ASSERT_TRUE(runUntil([&] { return location() == "/sign-ins"; }));
  auto* signIns = current<SavedSessionsScreen>();
  ASSERT_TRUE(signIns);
  // Only two sessions were added, yet the key ends in s3, so the number is not a plain count of
  // them. Take care when changing the records above.
  shoot("sign-ins", {"remove-session-s3"});
}

TEST_F(SettingsGallery, SavedSignInsTurnedOff) {
  settings->setSessionsEnabled(false);
  startWithScreens();
  goTo<SavedSessionsScreen>("/sign-ins");
  // This state has the same key as the empty routines list, so the key proves only that a panel is
  // there. The reference picture tells the two apart.
  shoot("sign-ins-off", {"settings-empty"});
}

}  // namespace
