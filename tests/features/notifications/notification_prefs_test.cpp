/*
 * Covers the four notification preferences from their JSON form up to the screen that switches
 * them. The plain tests check parsing, writing and single toggles; the fixture tests run the
 * provider and the screen against fake routes whose stored values a test can read and change. A
 * change shows in the provider's value before the service answers, then is either confirmed by the
 * answer or taken back on a refusal. Tests that look at switches must set screen first, because
 * the fixture's helpers read it.
 */
#include "features/notifications/domain/notification_prefs.h"

#include <gtest/gtest.h>

#include "core/design/brivo_switch.h"
#include "core/design/styled_text.h"
#include "core/design/surfaces.h"
#include "core/utils/json.h"
#include "core/widgets/refresh_button.h"
#include "fake_invite_routes.h"
#include "features/auth/screens/screen_fixture.h"
#include "features/notifications/presentation/notification_prefs_provider.h"
#include "features/notifications/presentation/screens/notifications_screen.h"

namespace {

struct PrefsCase {
  const char* answer;
  NotificationPrefs expected;
};

TEST(NotificationPrefs, OnlyAJsonBooleanTurnsAPreferenceOff) {
  // A preference goes off on a JSON false alone: null, the string "false", the number 0 and a
  // missing key all leave it on. A root that is an array or null gives the defaults too, without
  // throwing.
  const PrefsCase cases[] = {
      {"{}", {true, true, true, true}},
      {R"({"needsYou":null,"done":"false","updates":0,"forYou":"no"})", {true, true, true, true}},
      {R"({"needsYou":false,"done":true,"updates":false,"forYou":false})",
       {false, true, false, false}},
      {R"(["needsYou",false])", {true, true, true, true}},
      {"null", {true, true, true, true}},
  };
  for (const PrefsCase& c : cases)
    EXPECT_EQ(NotificationPrefs::fromJson(Json::parse(c.answer)), c.expected) << c.answer;
}

TEST(NotificationPrefs, WritesItsFourKeysAndChangesOneToggleAtATime) {
  const NotificationPrefs prefs = NotificationPrefs{}.withToggle(NotificationToggle::done, false);
  EXPECT_EQ(prefs, (NotificationPrefs{true, false, true, true}));
  // Compared as text, so the order of the keys is checked along with their values.
  EXPECT_EQ(prefs.toJson().dump(),
            R"({"needsYou":true,"done":false,"updates":true,"forYou":true})");
  EXPECT_EQ(NotificationPrefs::fromJson(prefs.toJson()), prefs);
  EXPECT_EQ(toString(NotificationToggle::forYou), "NotificationToggle.forYou");
  EXPECT_EQ(NotificationsScreen::toggleKey(NotificationToggle::needsYou),
            "notifications-toggle-needsYou");
}

class NotificationsTest : public ScreenFixture {
 protected:
  static constexpr auto kPath = "/v1/me/notifications";
  // The routes are installed while the fixture is built, before a test starts the screens, and
  // this state is what they answer from.
  std::shared_ptr<FakeInvites> state = installInviteRoutes(service);
  NotificationsScreen* screen = nullptr;

  void startSignedIn() {
    startScreens();
    signIn();
    ASSERT_TRUE(settledAccess());
  }
  AsyncValue<NotificationPrefs> prefs() { return container->readState(notificationPrefsProvider); }
  NotificationPrefsNotifier& notifier() { return *container->read(notificationPrefsProvider); }
  bool settledPrefs() {
    // Stops waiting on a failed load as well as on a good one, so a test that cares must check
    // which it was.
    return runUntil([&] { return !prefs().isLoading(); });
  }
  void refuse(const std::string& method) {
    // Queues one refusal only: the next request of this method gets the 500, and later ones reach
    // the installed routes again.
    service.enqueue(method, kPath,
                    FakeService::Response::json(
                        500, R"({"error":{"code":"busy","message":"Preferences are busy."}})"));
  }
  BrivoSwitch* toggle(NotificationToggle t) const { return screen->toggleSwitch(t); }
  QList<bool> switches() const {
    QList<bool> out;
    // The values come in the order needsYou, done, updates, forYou, which is how the expected
    // lists below are to be read.
    for (NotificationToggle t : kNotificationToggles) out << toggle(t)->isChecked();
    return out;
  }
};

TEST_F(NotificationsTest, AChangeSendsOneKeyAndTakesTheServiceAnswer) {
  startSignedIn();
  ASSERT_TRUE(settledPrefs());
  await(notifier().set(NotificationToggle::updates, false));
  const auto patches = service.requestsTo("PATCH", kPath);
  ASSERT_EQ(patches.size(), 1u);
  // Only the changed key is sent, so a change cannot overwrite the other three on the service.
  EXPECT_EQ(patches[0].body, R"({"updates":false})");
  EXPECT_EQ(prefs().value(), (NotificationPrefs{true, true, false, true}));
  EXPECT_FALSE(state->notification("updates"));
}

TEST_F(NotificationsTest, AChangeBeforeTheLoadShowsAtOnceAndARefusalLeavesAllOn) {
  // With the load held, the change below is made while there is no loaded value to build on.
  service.enqueue("GET", kPath, {.hold = true});
  startSignedIn();
  refuse("PATCH");
  screen = show(new NotificationsScreen(*container));
  EXPECT_TRUE(screen->loadingView()->isVisibleTo(window.get()));
  EXPECT_FALSE(screen->rows()->isVisibleTo(window.get()));

  // The task is kept and not awaited yet, so the next checks see the value before the refusal is
  // handled.
  auto change = notifier().set(NotificationToggle::done, false);
  EXPECT_EQ(prefs().value(), (NotificationPrefs{true, false, true, true}));
  EXPECT_TRUE(screen->rows()->isVisibleTo(window.get()));
  EXPECT_EQ(switches(), (QList<bool>{true, false, true, true}));
  // The refusal reaches the caller as an exception. Nothing was loaded to go back to, so the value
  // returns to the defaults, with all four on.
  EXPECT_THROW(await(std::move(change)), ApiException);
  EXPECT_EQ(prefs().value(), (NotificationPrefs{}));
  EXPECT_EQ(switches(), (QList<bool>{true, true, true, true}));
  // Released only after the checks, so the switches cannot have come back on through the load's
  // answer.
  service.releaseHeld();
}

TEST_F(NotificationsTest, ARefusedSwitchGoesBackAndTheErrorIsShown) {
  {
    // The fake routes share this map, so it is changed under the mutex, and the block gives the
    // lock up before the screens send requests.
    std::lock_guard lock(state->mutex);
    state->notifications["forYou"] = false;
  }
  startSignedIn();
  screen = show(new NotificationsScreen(*container));
  ASSERT_TRUE(settledPrefs());
  settle();
  EXPECT_EQ(switches(), (QList<bool>{true, true, true, false}));
  EXPECT_EQ(toggle(NotificationToggle::forYou)->objectName(), "notifications-toggle-forYou");

  refuse("PATCH");
  click(toggle(NotificationToggle::forYou));
  EXPECT_TRUE(toggle(NotificationToggle::forYou)->isChecked());  // at once
  ASSERT_TRUE(runUntil([&] { return !toastText().isEmpty(); }));
  EXPECT_EQ(toastText(), "Preferences are busy.");
  // The switch returns to the off state it was loaded with, not to the default of on.
  EXPECT_FALSE(toggle(NotificationToggle::forYou)->isChecked());

  click(toggle(NotificationToggle::needsYou));
  // The refusal was used up by the first click, so this change is stored. It turns needsYou off
  // and leaves forYou as it was.
  ASSERT_TRUE(runUntil([&] { return !state->notification("needsYou"); }));
  settle();
  EXPECT_EQ(switches(), (QList<bool>{false, true, true, false}));
}

TEST_F(NotificationsTest, AFailedLoadOffersARetryAndAFailedReloadKeepsTheRows) {
  refuse("GET");
  startSignedIn();
  screen = show(new NotificationsScreen(*container));
  ASSERT_TRUE(runUntil([&] { return screen->errorView() != nullptr; }));
  EXPECT_FALSE(screen->rows()->isVisibleTo(window.get()));
  auto* retry = screen->errorView()->findChild<QAbstractButton*>();
  ASSERT_TRUE(retry);
  click(retry);
  ASSERT_TRUE(runUntil([&] { return screen->rows()->isVisibleTo(window.get()); }));
  EXPECT_EQ(screen->errorView(), nullptr);

  refuse("GET");
  click(screen->refreshButton());
  // The three requests are the refused load, the retry and the refused reload. The count alone
  // could be reached while the last one is still running, so the wait also needs loading to have
  // ended.
  ASSERT_TRUE(runUntil([&] { return service.count("GET", kPath) == 3 && !prefs().isLoading(); }));
  settle();
  // The provider holds an error here, but the rows from the earlier load stay and no error view
  // replaces them.
  EXPECT_TRUE(prefs().hasError());
  EXPECT_TRUE(screen->rows()->isVisibleTo(window.get()));
  EXPECT_EQ(screen->errorView(), nullptr);
}

TEST_F(NotificationsTest, F5ReloadsThePreferences) {
  startSignedIn();
  screen = show(new NotificationsScreen(*container));
  ASSERT_TRUE(settledPrefs());
  {
    std::lock_guard lock(state->mutex);
    // Changed on the service after the first load, so only a second request can turn the switch
    // off.
    state->notifications["done"] = false;
  }
  QTest::keyClick(window.get(), Qt::Key_F5);
  ASSERT_TRUE(runUntil([&] { return service.count("GET", kPath) == 2 && !prefs().isLoading(); }));
  settle();
  EXPECT_FALSE(toggle(NotificationToggle::done)->isChecked());
}

// There is no push service on the desktop: the card says so above the switches.
TEST_F(NotificationsTest, TheDesktopShowsThatNotificationsAreNotAvailableHere) {
  startSignedIn();
  screen = show(new NotificationsScreen(*container));
  ASSERT_TRUE(settledPrefs());
  settle();
  ASSERT_TRUE(screen->permissionCard());
  QStringList texts;
  for (auto* text : screen->permissionCard()->findChildren<StyledText*>()) texts << text->text();
  EXPECT_EQ(texts, (QStringList{"Not available here",
                                "Notifications work in the iPhone and Android apps."}));
  EXPECT_FALSE(find("notifications-turn-on"));
  // Both positions are mapped to the window, since y values relative to different parents could
  // not be compared; the smaller one is higher up.
  EXPECT_LT(screen->permissionCard()->mapTo(window.get(), QPoint()).y(),
            screen->rows()->mapTo(window.get(), QPoint()).y());
}

}  // namespace
