/*
 * Drives the saved-passwords and saved sign-ins screens against a fake service, checking both what
 * is drawn and what is sent. Tests seed entries through settings, sign in, open the screen, then
 * click widgets found by key and wait for the event loop to catch up. Forms open in a sheet, and a
 * closed sheet is the sign that a save went through. Replies queued on service stand in for the
 * normal ones when a test needs a failure or a delayed answer. Request counts and bodies show what
 * left the client.
 */
#include "features/settings/presentation/screens/passwords_screen.h"

#include "core/utils/log.h"
#include "core/widgets/page_layout.h"
#include "settings_fixture.h"

namespace {

class PasswordsScreenTest : public SettingsFixture {
 protected:
  // Null until openScreen runs, so a test must call that before it reads any rows.
  PasswordsScreen* screen = nullptr;

  // Entries seeded before this call are there for the first load; the tests that need rows add
  // them first.
  void openScreen() {
    startSignedIn();
    screen = open<PasswordsScreen>();
  }
  // Lets the opening animation end before looking the form up by key. The result is null if no
  // form opened.
  AddPasswordForm* openAdd() {
    click(find("password-add"));
    finishMotion();
    return find<AddPasswordForm>("add-password-form");
  }
  // Looks the field up again on each call, so after a sheet is replaced it gives the new sheet's
  // field and not a pointer kept from the old one.
  QLineEdit* line(const QString& key) const { return find<QLineEdit>(key); }
};

// The bank entry is added first and gets p1, yet p2 is expected on top. Only the entry with a
// named store gets the vault suffix, and only the one with a note gets a third text.
TEST_F(PasswordsScreenTest, RowsShowSiteUserNameVaultAndNoteButNeverAPassword) {
  settings->addPassword("bank.example.com", "ada.l", "1password", std::string("Shared"));
  settings->addPassword("github.com", "ada@example.com");
  openScreen();
  EXPECT_EQ(screen->objectName(), "PasswordsScreen");
  ASSERT_EQ(screen->rowIds(), QStringList({"p2", "p1"}));
  EXPECT_EQ(textsIn(screen->rowWidget("p2")), QStringList({"github.com", "ada@example.com"}));
  EXPECT_EQ(textsIn(screen->rowWidget("p1")),
            QStringList({"bank.example.com", "ada.l · Kept in Brivo Vault (1Password)", "Shared"}));
  EXPECT_EQ(find<QAbstractButton>("change-password-p1")->toolTip(), "Change password");
  EXPECT_EQ(find<QAbstractButton>("delete-password-p1")->toolTip(), "Delete");
}

TEST_F(PasswordsScreenTest, SavedSignInsArePushedSoBackReturnsHere) {
  openScreen();
  click(find("passwords-saved-sign-ins"));
  EXPECT_EQ(navigator->calls, QStringList({"push /sign-ins"}));
}

// Blank means different things per field: three spaces in the site count as missing, while three
// spaces in the password are a valid password and must reach the service unchanged.
TEST_F(PasswordsScreenTest, SiteAndUserNameAreTrimmedAndRequiredAPasswordGoesAsTyped) {
  openScreen();
  auto* form = openAdd();
  ASSERT_TRUE(form);
  EXPECT_TRUE(line("password-site")->hasFocus());
  type(line("password-site"), "   ");
  type(line("password-username"), " ");
  click(find("password-save"));
  settle();
  EXPECT_EQ(form->siteField()->errorShown(), "Required");
  EXPECT_EQ(form->usernameField()->errorShown(), "Required");
  EXPECT_EQ(form->passwordField()->errorShown(), "Required");
  // Zero requests shows the required check runs before anything is sent.
  EXPECT_EQ(service.count("POST", "/v1/passwords"), 0);

  type(line("password-site"), "a.com ");
  // The error goes away on typing, without waiting for another press of save.
  EXPECT_EQ(form->siteField()->errorShown(), std::nullopt);
  type(line("password-username"), "ada ");
  type(line("password-field"), "   ");
  click(find("password-save"));
  ASSERT_TRUE(runUntil([&] { return sheet() == nullptr; }));
  // The trailing spaces of "a.com " and "ada " are gone, but the password still holds its three
  // spaces.
  EXPECT_EQ(bodyOf("POST", "/v1/passwords").dump(),
            R"({"site":"a.com","username":"ada","password":"   "})");
  settle();
  EXPECT_EQ(screen->rowIds().size(), 1);
}

TEST_F(PasswordsScreenTest, TheFieldIsMaskedInEveryNewSheetUntilShown) {
  openScreen();
  auto* form = openAdd();
  QLineEdit* field = line("password-field");
  EXPECT_EQ(field->echoMode(), QLineEdit::Password);
  // These three hints must hold whether the text is masked or shown, since a revealed password
  // still must not feed the keyboard's predictions. Only ImhHiddenText follows the masking, so the
  // checks cut the field's hints down to these four flags and compare them exactly.
  const Qt::InputMethodHints kept =
      Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
  EXPECT_EQ(field->inputMethodHints() & (kept | Qt::ImhHiddenText), kept | Qt::ImhHiddenText);
  auto* reveal = form->passwordField()->revealButton();
  EXPECT_EQ(reveal->toolTip(), "Show");
  EXPECT_EQ(reveal->icon(), BrivoIcon::visibility);
  type(field, "hunter2");
  click(reveal);
  EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(reveal->toolTip(), "Hide");
  EXPECT_EQ(reveal->icon(), BrivoIcon::visibilityOff);
  EXPECT_EQ(field->inputMethodHints() & (kept | Qt::ImhHiddenText), kept);
  click(reveal);
  EXPECT_EQ(field->echoMode(), QLineEdit::Password);

  // Closing the sheet clears the field and drops it; the next sheet starts masked and empty.
  click(reveal);
  // The field was revealed again just above, so a masked field in the next sheet can't be a
  // leftover state. QPointer turns null when the object is destroyed, which lets the test see the
  // deletion without touching a dead pointer.
  QPointer<QLineEdit> gone(field);
  click(sheet()->closeButton());
  finishMotion();
  EXPECT_TRUE(gone.isNull());
  openAdd();
  EXPECT_EQ(line("password-field")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(line("password-field")->text(), "");
}

TEST_F(PasswordsScreenTest, RowAndEditButtonOpenTheSameChangeForm) {
  settings->addPassword("github.com", "ada@example.com");
  openScreen();
  QStringList seen;
  // Each pass closes its sheet before the next one starts, so the second lookup can't find the
  // first form. The joined texts of both forms are then compared as a whole.
  for (const QString& key : {QStringLiteral("password-p1"), QStringLiteral("change-password-p1")}) {
    click(find(key));
    finishMotion();
    auto* form = find<ChangePasswordForm>("change-password-form");
    ASSERT_TRUE(form) << key.toStdString();
    EXPECT_EQ(form->entry().id, "p1");
    seen << textsIn(form).join("|");
    EXPECT_EQ(form->passwordField()->lineEdit()->echoMode(), QLineEdit::Password);
    click(sheet()->closeButton());
    finishMotion();
  }
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_TRUE(seen[0].startsWith("Change the password for github.com|ada@example.com"));
}

TEST_F(PasswordsScreenTest, DeleteAsksWithTheSiteAndCancelSendsNothing) {
  settings->addPassword("github.com", "ada@example.com");
  openScreen();
  click(find("delete-password-p1"));
  // The dialog does not have to be up when click returns, so the test waits for it before reading
  // its text.
  ASSERT_TRUE(runUntil([&] { return confirmDialog(); }));
  EXPECT_EQ(textsIn(confirmDialog()), QStringList({"Delete the password for github.com?"}));
  answer(false);
  // The condition never holds, so this spends its whole limit of 50. That gives a wrongly sent
  // delete time to show up before the count is read.
  runUntil([] { return false; }, 50);
  EXPECT_EQ(service.count("DELETE", "/v1/passwords/p1"), 0);
  // Queued only after the cancelled round, so the confirmed delete is the one that receives it.
  // The service's message is shown as it is, and the row must survive the refusal.
  service.enqueue("DELETE", "/v1/passwords/p1", failure(500, "Locked."));
  click(find("delete-password-p1"));
  answer(true);
  ASSERT_TRUE(runUntil([&] { return !toastText().isEmpty(); }));
  EXPECT_EQ(toastText(), "Locked.");
  EXPECT_EQ(screen->rowIds(), QStringList({"p1"}));
}

// A password lives only in the open form and the request that carries it.
TEST_F(PasswordsScreenTest, APasswordReachesNoLogPreferenceAnalyticsOrErrorText) {
  const QString secret = QStringLiteral("Tr0ub4dor&3");
  settings->addPassword("github.com", "ada@example.com");
  // Capturing starts before the screen opens, so lines logged while signing in and loading are
  // searched too.
  LogCapture log;
  openScreen();

  // A change that succeeds.
  click(find("change-password-p1"));
  finishMotion();
  type(line("new-password-field"), secret);
  click(find("password-save"));
  ASSERT_TRUE(runUntil([&] { return sheet() == nullptr; }));
  // An add the service refuses, with a message that repeats what it was sent.
  service.enqueue("POST", "/v1/passwords",
                  failure(500, "Could not store " + secret.toStdString() + " for a.com."));
  auto* form = openAdd();
  type(line("password-site"), "a.com");
  type(line("password-username"), "ada");
  type(line("password-field"), secret);
  click(find("password-save"));
  // Waits for both the end of the save and the toast, as either one alone could be seen before the
  // other.
  ASSERT_TRUE(runUntil([&] { return !form->saving() && !toastText().isEmpty(); }));

  // A failed delete shows the service's words, but here none of them may appear, because this
  // reply repeats the password.
  EXPECT_FALSE(toastText().contains(secret));
  EXPECT_FALSE(toastText().contains("Could not store"));
  EXPECT_EQ(service.requestsTo("PATCH", "/v1/passwords/p1").size(), 1u);
  for (const QString& line : log.lines()) EXPECT_FALSE(line.contains(secret)) << line.toStdString();
  for (const QString& key : prefs->keys())
    EXPECT_FALSE(prefs->value(key).toString().contains(secret)) << key.toStdString();
  for (const auto& [event, properties] : analytics->captured)
    EXPECT_EQ(QString::fromStdString(properties.dump()).indexOf(secret), -1) << event.toStdString();
  // One event comes from the change that succeeded and none from the refused add. Its properties
  // carry the entry's id and nothing else.
  ASSERT_EQ(analytics->captured.size(), 1u);
  EXPECT_EQ(analytics->captured[0].second.dump(), R"({"password_id":"p1"})");
  // The list the fake service gives out must not contain the password either.
  EXPECT_EQ(QString::fromStdString(settings->list("passwords").dump()).indexOf(secret), -1);
  // The refused form keeps what was typed, so it can be saved again.
  EXPECT_EQ(line("password-field")->text(), secret);
}

// The reply is held so that the sheet can be closed while the request is still under way.
TEST_F(PasswordsScreenTest, AFormClosedDuringTheSaveLeavesNothingBehind) {
  openScreen();
  service.enqueue("POST", "/v1/passwords",
                  held(FakeService::Response::json(
                      200, R"({"id":"p7","site":"a.com","username":"ada","store":"local"})")));
  openAdd();
  type(line("password-site"), "a.com");
  type(line("password-username"), "ada");
  type(line("password-field"), "pw");
  click(find("password-save"));
  // The request must have gone out before the sheet closes, or the test would cover an abandoned
  // form and not a save in progress.
  ASSERT_TRUE(requested("POST", "/v1/passwords"));
  click(sheet()->closeButton());
  finishMotion();
  EXPECT_EQ(find<QLineEdit>("password-field"), nullptr);
  service.releaseHeld();
  // The id p7 exists only in the queued reply, so its row shows that the answer is still used
  // after its form is gone. No toast may follow.
  ASSERT_TRUE(runUntil([&] { return screen->rowIds() == QStringList({"p7"}); }));
  EXPECT_EQ(toastText(), "");
}

// Adds nothing to the fixture; its tests open the screen themselves.
class SavedSessionsScreenTest : public SettingsFixture {};

TEST_F(SavedSessionsScreenTest, TheEmptyTextsFollowWhetherSavedSignInsAreOn) {
  startSignedIn();
  auto* screen = open<SavedSessionsScreen>();
  EXPECT_EQ(screen->objectName(), "SavedSessionsScreen");
  EXPECT_EQ(textsIn(find("settings-empty")),
            QStringList({"No saved sign-ins", "Sites Brivo signs in to for you appear here."}));
  settings->setSessionsEnabled(false);
  // The setting changes on the service after the first load, so the screen needs a refresh before
  // its text can follow.
  await(screen->refresh());
  settle();
  EXPECT_EQ(textsIn(find("settings-empty")),
            QStringList({"Saved sign-ins are off for now",
                         "When they are on, sites Brivo signs in to for you appear here."}));
}

// The "local" session shows only its time, while the other store adds a vault suffix. The later
// sign-in, s2, comes first.
TEST_F(SavedSessionsScreenTest, RowsShowWhenTheSignInWasSavedAndRemoveAsksFirst) {
  settings->addSession("booking.com", "1password", "2026-03-04T16:20:00Z");
  settings->addSession("amazon.com", "local", "2026-03-05T08:00:00Z");
  startSignedIn();
  auto* screen = open<SavedSessionsScreen>();
  ASSERT_EQ(screen->rowIds(), QStringList({"s2", "s1"}));
  EXPECT_EQ(textsIn(screen->rowWidget("s2")),
            QStringList({"amazon.com", "Signed in · 5 Mar, 08:00"}));
  EXPECT_EQ(
      textsIn(screen->rowWidget("s1")),
      QStringList({"booking.com", "Signed in · 4 Mar, 16:20 · Kept in Brivo Vault (1Password)"}));
  click(find("remove-session-s1"));
  ASSERT_TRUE(runUntil([&] { return confirmDialog(); }));
  EXPECT_EQ(textsIn(confirmDialog()),
            QStringList({"Remove the saved sign-in for booking.com?",
                         "The next task on booking.com on a fresh browser will need to sign in "
                         "again."}));
  EXPECT_EQ(find<QAbstractButton>("remove-session-s1")->toolTip(), "Remove");
  answer(false);
  // Leaves time for an unwanted delete to appear before the count is checked.
  runUntil([] { return false; }, 50);
  EXPECT_EQ(service.count("DELETE", "/v1/browser/sessions/s1"), 0);
  click(find("remove-session-s1"));
  answer(true);
  ASSERT_TRUE(runUntil([&] { return screen->rowIds() == QStringList({"s2"}); }));
}

}  // namespace
