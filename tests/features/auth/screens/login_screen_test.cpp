/*
 * Drives the login screen with clicks and direct signIn() calls and checks what the user would
 * see, with the Google step steered by the fixture. A test builds the service, container and
 * window through startScreens(), shows the screen, then pumps the event loop until the session and
 * the screen's signingIn() have caught up. The steered mode has to be set before a sign-in starts,
 * because the flow reads it at that moment. Widgets are found by object name in the shared window,
 * so renaming one in the screen breaks these tests.
 */
#include "features/auth/presentation/screens/login_screen.h"

#include "core/design/styled_text.h"
#include "features/auth/presentation/widgets/legal_line.h"
#include "features/auth/presentation/widgets/progress_ring.h"
#include "screen_fixture.h"

namespace {

using Mode = SteeredGoogleFlow::Mode;

class LoginScreenTest : public ScreenFixture {
 protected:
  // Set by open() and owned by the window, its parent after show(). It stays null in a test that
  // builds the screen itself.
  LoginScreen* screen = nullptr;

  // startScreens() has to come first: it makes the container the constructor takes and the window
  // that show() puts the screen in.
  void open() {
    startScreens();
    screen = show(new LoginScreen(*container));
  }
  SignInButton* google() const { return find<SignInButton>("sign-in-google"); }
  // False for a missing widget as well as for a hidden one.
  bool shown(const QString& key) const {
    auto* w = find(key);
    return w && w->isVisibleTo(window.get());
  }
  // Empty when the panel is missing or hidden, so a case without a message can be compared with ""
  // like the others.
  QString errorShown() const {
    if (!shown("login-error")) return {};
    return find("login-error")->findChild<StyledText*>()->text();
  }
};

}  // namespace

TEST_F(LoginScreenTest, SignedOutOffersGoogleAloneWithTheLegalLine) {
  open();
  ASSERT_TRUE(google());
  EXPECT_TRUE(google()->isVisible());
  EXPECT_TRUE(google()->isEnabled());
  EXPECT_EQ(google()->text(), "Continue with Google");
  EXPECT_FALSE(shown("login-checking"));
  EXPECT_FALSE(shown("login-error"));
  EXPECT_FALSE(shown("login-unavailable"));
  EXPECT_EQ(find<LegalLine>("legal-line")->text(),
            "By continuing you agree to our Terms and Privacy Policy.");
  // No Apple button on this platform.
  EXPECT_EQ(window->findChildren<SignInButton*>().size(), 1);
}

TEST_F(LoginScreenTest, ASecondClickWhileSigningInDoesNothingAndAQuietEndLeavesNoMessage) {
  open();
  // Parks the flow on its gate after the click, which keeps the screen in its signing-in state
  // until release().
  steered->mode = Mode::hold;
  click(google());
  settle();
  EXPECT_EQ(screen->signingIn(), SignInProvider::google);
  EXPECT_TRUE(google()->busy());
  EXPECT_FALSE(google()->isEnabled());
  EXPECT_TRUE(google()->ring()->isVisible());
  click(google());
  settle();
  // The flow counts a call before it waits, so 1 shows that the second click never reached it.
  EXPECT_EQ(steered->signIns, 1);

  // The wait ran out (or the user cancelled): the button is offered again, without a message.
  steered->release(Mode::quiet);
  ASSERT_TRUE(runUntil([&] { return !screen->signingIn(); }));
  EXPECT_TRUE(google()->isEnabled());
  EXPECT_FALSE(google()->busy());
  EXPECT_FALSE(shown("login-error"));
  EXPECT_FALSE(session());
}

TEST_F(LoginScreenTest, FailuresShowInThePanel) {
  struct Case {
    Mode how;
    QString panel;
  } cases[] = {
      {Mode::signInError, "Google sign-in was refused."},  // an AppException, as it is
      {Mode::otherError, "Sign-in failed. Try again."},
      {Mode::quiet, ""},
  };
  open();
  // One screen runs the cases in this order, so the last one also shows that a quiet end clears
  // the message the failure before it left.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.how));
    steered->mode = c.how;
    await(screen->signIn(SignInProvider::google));
    EXPECT_EQ(errorShown(), c.panel);
    EXPECT_FALSE(screen->signingIn());
    EXPECT_TRUE(google()->isEnabled());
  }
}

TEST_F(LoginScreenTest, ASessionShowsTheCheckingRowAndKeepsAnEarlierError) {
  open();
  steered->mode = Mode::signInError;
  await(screen->signIn(SignInProvider::google));
  ASSERT_EQ(errorShown(), "Google sign-in was refused.");

  // The identity platform now holds the user (signed in some other way).
  signIn();
  // The fixture's signIn() goes through the auth service and not the screen, so the screen has
  // begun no new attempt that would clear its error.
  settle();
  EXPECT_TRUE(shown("login-checking"));
  EXPECT_FALSE(google()->isVisibleTo(window.get()));
  EXPECT_EQ(errorShown(), "Google sign-in was refused.");
  auto* checking = find("login-checking");
  EXPECT_EQ(checking->height(), 52);
  auto* ring = checking->findChild<ProgressRing*>();
  EXPECT_TRUE(ring->isSpinning());
  // The ring and its words share the row's middle line.
  auto* words = checking->findChild<StyledText*>();
  ASSERT_TRUE(words);
  // Half of the 52-pixel row is 26. QRect::center() rounds down for even heights (20 pixels from y
  // 16 give 25), hence the tolerance of 1.
  EXPECT_NEAR(ring->geometry().center().y(), 26, 1);
  EXPECT_NEAR(words->geometry().center().y(), 26, 1);
}

TEST_F(LoginScreenTest, ASuccessfulSignInEndsOnTheCheckingRow) {
  open();
  click(google());
  ASSERT_TRUE(runUntil([&] { return session().has_value() && !screen->signingIn(); }));
  settle();
  EXPECT_TRUE(shown("login-checking"));
  EXPECT_FALSE(shown("login-error"));
}

TEST_F(LoginScreenTest, WithoutAKeyringTheUserIsToldOnceAndMayDismissIt) {
  // Has to be in place before open(), which builds the auth client.
  secrets = std::make_shared<MemorySecretStore>(false);
  open();
  click(google());
  ASSERT_TRUE(runUntil([&] { return session().has_value() && !screen->signingIn(); }));
  settle();
  auto* notice = find("keyring-notice");
  ASSERT_TRUE(notice);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_EQ(find<StyledText>("keyring-notice-text")->text(),
            "Brivo can't keep you signed in on this computer because no keyring service is "
            "running. You'll need to sign in again next time.");
  EXPECT_TRUE(window->rect().contains(notice->geometry()));
  click(find("keyring-notice-dismiss"));
  settle();
  // settle() also delivers deferred deletions. A notice that was merely hidden would still be
  // found here.
  EXPECT_FALSE(find("keyring-notice"));

  // Told once: a second sign-in in the same run says nothing more.
  await(auth->signOut());
  // Without this wait the old session could satisfy the next runUntil() before the second sign-in
  // had run.
  ASSERT_TRUE(runUntil([&] { return !session().has_value(); }));
  settle();
  click(google());
  ASSERT_TRUE(runUntil([&] { return session().has_value() && !screen->signingIn(); }));
  settle();
  EXPECT_FALSE(find("keyring-notice"));
}

TEST_F(LoginScreenTest, WithAKeyringNothingIsSaidAboutIt) {
  open();
  click(google());
  ASSERT_TRUE(runUntil([&] { return session().has_value() && !screen->signingIn(); }));
  settle();
  EXPECT_FALSE(find("keyring-notice"));
}

TEST_F(LoginScreenTest, WithoutFirebaseSignInIsUnavailable) {
  // Extra bindings come before the fixture's own and win, so the screen gets an auth service that
  // has no gateway.
  startScreens({bind(authServiceProvider, std::make_shared<AppAuthService>(nullptr))});
  show(new LoginScreen(*container));
  EXPECT_TRUE(shown("login-unavailable"));
  EXPECT_EQ(find<StyledText>("login-unavailable")->text(),
            "Sign-in is unavailable: Firebase did not start.");
  EXPECT_FALSE(google()->isVisibleTo(window.get()));
}

TEST_F(LoginScreenTest, TheLegalLinksOpenTheSiteInTheBrowser) {
  open();
  auto* line = find<LegalLine>("legal-line");
  QTest::mouseClick(line, Qt::LeftButton, {}, line->linkRect(0).center().toPoint());
  QTest::mouseClick(line, Qt::LeftButton, {}, line->linkRect(1).center().toPoint());
  // Plain text between the links opens nothing.
  QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(2, line->height() / 2));
  settle();
  // Three clicks, two launches: the one at x = 2, by the left edge, must add none. The size is
  // asserted before the entries are indexed.
  ASSERT_EQ(launcher->launched.size(), 2);
  EXPECT_EQ(launcher->launched[0].first, LegalLinks::terms());
  EXPECT_EQ(launcher->launched[1].first, LegalLinks::privacy());
  EXPECT_EQ(launcher->launched[0].second, LaunchMode::externalApplication);
  EXPECT_EQ(LegalLinks::terms().scheme(), "https");
  EXPECT_TRUE(LegalLinks::privacy().path() == "/privacy");
}
