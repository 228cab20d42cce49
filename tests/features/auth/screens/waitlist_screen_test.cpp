/*
 * Checks the screen for a signed-in account that is held back: what it says for each access
 * answer, and how redeeming a code, checking again, signing out and deleting the account behave.
 * open() sets the access the fake identity reports, signs in, waits for the access to settle and
 * only then builds the screen. Tests then click or press keys, follow redeeming(), checking() and
 * leaving() to know when an action has ended, and read the outcome from labels, the toast and the
 * fake service's request counts. A reply queued with enqueue() has to be there before the action
 * that sends its request.
 */
#include "features/auth/presentation/screens/waitlist_screen.h"

#include <QLineEdit>

#include "core/design/mascot_orb.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/text_action.h"
#include "features/invite/data/pending_invite.h"
#include "features/notifications/data/firebase_messaging_gateway.h"
#include "screen_fixture.h"

namespace {

// A messaging gateway whose permission is undecided, so every ask is a prompt it counts.
class CountingGateway final : public MessagingGateway {
 public:
  QCoro::Task<std::optional<QString>> token() override { co_return std::nullopt; }
  std::optional<PushMessage> launchTap() override { return std::nullopt; }
  QCoro::Task<PushPermission> requestPermission() override {
    ++prompts;
    co_return PushPermission::denied;
  }
  // Turns from undecided to denied with the first prompt, so code that looks here before asking
  // prompts once. requestPermission() has no such guard and counts each call.
  QCoro::Task<PushPermission> currentPermission() override {
    co_return prompts ? PushPermission::denied : PushPermission::undecided;
  }
  QCoro::Task<> deleteToken() override { co_return; }
  QCoro::Task<> showForeground(PushMessage) override { co_return; }
  int prompts = 0;
};

class WaitlistScreenTest : public ScreenFixture {
 protected:
  // Made with the fixture, so it exists when open() binds it, and shared, so a test can read the
  // count while the screen uses the gateway.
  std::shared_ptr<CountingGateway> push = std::make_shared<CountingGateway>();
  WaitlistScreen* screen = nullptr;

  // Signs in an account whose /v1/me answers the access, then opens the screen.
  void open(const std::string& access) {
    // Set before signIn(), so that the first access answer after signing in is already this one.
    identity.access = access;
    startScreens({bind(messagingGatewayProvider, push)});
    signIn();
    // The screen is built on a settled access, so a test starts from the final texts and buttons.
    ASSERT_TRUE(settledAccess());
    screen = show(new WaitlistScreen(*container));
  }
  // A widget that was never created and one that is hidden both count as not visible.
  bool visible(const QString& key) const {
    auto* w = find(key);
    return w && w->isVisibleTo(window.get());
  }
  PillButton* pill(const QString& key) const { return find<PillButton>(key); }
  QLineEdit* codeLine() const { return screen->codeField()->lineEdit(); }
  void waitForDialog() {
    ASSERT_TRUE(runUntil([&] { return window->findChild<ConfirmDialog*>() != nullptr; }));
  }
};

constexpr auto kWaitlisted = R"({"state":"waitlisted","canRedeemInvite":true})";
constexpr auto kWaitlistedNoCode = R"({"state":"waitlisted","canRedeemInvite":false})";
// canRedeemInvite is true here, yet the row that uses it expects no code field: the disabled state
// outranks the flag.
constexpr auto kDisabled = R"({"state":"disabled","canRedeemInvite":true})";

}  // namespace

// One access answer as JSON, and what the screen should make of it.
struct HeldBackCase {
  const char* access;
  QString title;
  QString message;
  MascotState orb;
  // Stands for the field and its redeem button together, which come and go as a pair.
  bool codeField;
  bool checkAgain;
  int permissionPrompts;
};

// Names a failing case by its JSON, where gtest would otherwise print the struct's bytes. It sits
// in the same namespace as the struct so that gtest's lookup finds it.
void PrintTo(const HeldBackCase& c, std::ostream* os) { *os << c.access; }

class WaitlistHeldBackTest : public WaitlistScreenTest,
                             public ::testing::WithParamInterface<HeldBackCase> {};

TEST_P(WaitlistHeldBackTest, ShowsWhatTheAccessCallsFor) {
  const HeldBackCase& c = GetParam();
  open(c.access);
  EXPECT_EQ(screen->titleText()->text(), c.title);
  EXPECT_EQ(screen->messageText()->text(), c.message);
  EXPECT_EQ(screen->orb()->state(), c.orb);
  EXPECT_EQ(visible("waitlist-code"), c.codeField);
  EXPECT_EQ(visible("waitlist-redeem"), c.codeField);
  EXPECT_EQ(visible("waitlist-check"), c.checkAgain);
  EXPECT_TRUE(visible("waitlist-sign-out"));
  EXPECT_TRUE(visible("waitlist-delete"));
  EXPECT_EQ(screen->identityText()->text(), "Signed in as ada@example.com");
  // The prompt may come a little after the screen, so it gets a limited wait. The result is
  // dropped because the exact count on the next line decides.
  runUntil([&] { return push->prompts >= c.permissionPrompts; }, 200);
  EXPECT_EQ(push->prompts, c.permissionPrompts);
}

// The third row leaves canRedeemInvite out, which counts as false and hides the code field. Its
// own message replaces the default sentence but not the title.
INSTANTIATE_TEST_SUITE_P(
    Access, WaitlistHeldBackTest,
    ::testing::Values(
        HeldBackCase{kWaitlisted, "You're on the list.",
                     "Brivo is letting people in a few at a time. We'll let you know as soon as "
                     "you're in.",
                     MascotState::needsYou, true, true, 1},
        HeldBackCase{kWaitlistedNoCode, "You're on the list.",
                     "Brivo is letting people in a few at a time. We'll let you know as soon as "
                     "you're in.",
                     MascotState::needsYou, false, true, 1},
        HeldBackCase{R"({"state":"waitlisted","message":"Your school is next in line."})",
                     "You're on the list.", "Your school is next in line.", MascotState::needsYou,
                     false, true, 1},
        // A turned-off account: no code, no checking, no permission prompt.
        HeldBackCase{kDisabled, "This account is turned off.",
                     "Brivo has turned this account off. If you think that's a mistake, get in "
                     "touch with us.",
                     MascotState::thinking, false, false, 0}));

TEST_F(WaitlistScreenTest, TheCodeFieldStartsWithThePendingInviteElseTheRefusedOne) {
  // Stored before open(), so it is there when the screen fills its field. No pending invite is
  // stored, so the field falls back to this code.
  await(PendingInvite::markRefused(prefs, "OLD-CODE"));
  open(kWaitlistedNoCode);  // the refused code alone is not redeemed at sign-in
  EXPECT_EQ(screen->codeField()->text(), "OLD-CODE");
}

TEST_F(WaitlistScreenTest, AShortCodeIsRefusedWithoutARequest) {
  open(kWaitlisted);
  // Seven characters as typed, three without the spaces. The screen turns the code down itself, as
  // the request count of 0 shows.
  codeLine()->setText("  abc  ");
  click(pill("waitlist-redeem"));
  settle();
  EXPECT_EQ(screen->codeErrorText()->text(), "Enter the code from your invite.");
  EXPECT_TRUE(visible("waitlist-code-error"));
  EXPECT_EQ(service.count("POST", "/v1/me/invite"), 0);
}

TEST_F(WaitlistScreenTest, ARefusedCodeShowsTheServicesSentenceUnderTheField) {
  open(kWaitlisted);
  service.enqueue("POST", "/v1/me/invite",
                  FakeService::Response::json(
                      400, R"({"error":{"code":"bad_code","message":"That code has expired."}})"));
  codeLine()->setText(" ABCD-1234 ");
  QTest::keyClick(codeLine(), Qt::Key_Return);  // the field's go action
  settle();
  // settle() makes a short pass through the event loop, so the screen is looked at between sending
  // the code and getting the reply.
  EXPECT_TRUE(screen->redeeming());
  EXPECT_EQ(pill("waitlist-redeem")->label(), "Checking…");
  EXPECT_FALSE(pill("waitlist-redeem")->isEnabled());
  ASSERT_TRUE(runUntil([&] { return !screen->redeeming(); }));
  EXPECT_EQ(screen->codeErrorText()->text(), "That code has expired.");
  EXPECT_EQ(pill("waitlist-redeem")->label(), "Use code");
  EXPECT_TRUE(pill("waitlist-redeem")->isEnabled());
  const auto sent = service.requestsTo("POST", "/v1/me/invite");
  ASSERT_EQ(sent.size(), 1u);
  // The spaces typed around the code are gone from what was sent.
  EXPECT_EQ(Json::parse(sent[0].body)["code"], "ABCD-1234");
}

TEST_F(WaitlistScreenTest, CheckAgainWhileStillWaitlistedSaysNotYet) {
  open(kWaitlisted);
  click(pill("waitlist-check"));
  // Checked straight after the click, without settle(): the flag is set before the click returns,
  // and running the loop could let the reply in and end the check.
  EXPECT_TRUE(screen->checking());
  EXPECT_EQ(pill("waitlist-check")->label(), "Checking…");
  EXPECT_FALSE(pill("waitlist-check")->isEnabled());
  ASSERT_TRUE(runUntil([&] { return !screen->checking(); }));
  EXPECT_EQ(toastText(), "Not yet. We'll let you know.");
  EXPECT_EQ(pill("waitlist-check")->label(), "Check again");
  EXPECT_TRUE(pill("waitlist-check")->isEnabled());
}

TEST_F(WaitlistScreenTest, CheckAgainOnceLetInShowsNoToast) {
  open(kWaitlisted);
  // Changed after open(), so the screen still shows the waitlisted state and only the check brings
  // the new answer.
  identity.access = R"({"state":"active"})";
  click(pill("waitlist-check"));
  ASSERT_TRUE(runUntil([&] { return !screen->checking(); }));
  // Shows that the new answer was taken in, so the missing toast doesn't come from a check that
  // failed.
  EXPECT_EQ(access().value().state, AccessState::active);
  EXPECT_EQ(toastText(), "");
}

TEST_F(WaitlistScreenTest, CancellingTheDeletionChangesNothing) {
  open(kWaitlisted);
  click(find("waitlist-delete"));
  waitForDialog();
  auto* dialog = window->findChild<ConfirmDialog*>();
  EXPECT_EQ(dialog->confirmButton()->text(), "Delete");
  click(dialog->cancelButton());
  // Extra turns of the event loop, so that a deletion started in spite of the cancel would show up
  // in the count below.
  settle();
  settle();
  EXPECT_FALSE(screen->leaving());
  EXPECT_TRUE(find<TextAction>("waitlist-sign-out")->isEnabled());
  EXPECT_EQ(service.count("DELETE", "/v1/me"), 0);
  EXPECT_TRUE(session());
}

TEST_F(WaitlistScreenTest, AFailedDeletionGivesTheButtonsBackAndSaysWhy) {
  open(kWaitlisted);
  auto refusal =
      FakeService::Response::json(500, R"({"error":{"code":"oops","message":"Try later."}})");
  refusal.hold = true;  // until the test has looked at the screen while it waits
  service.enqueue("DELETE", "/v1/me", refusal);
  click(find("waitlist-delete"));
  waitForDialog();
  click(window->findChild<ConfirmDialog*>()->confirmButton());
  // The request counts as soon as it arrives, while its reply is still held, so the disabled
  // buttons can be read without racing the answer.
  ASSERT_TRUE(runUntil([&] { return service.count("DELETE", "/v1/me") == 1; }));
  EXPECT_TRUE(screen->leaving());
  EXPECT_FALSE(find<TextAction>("waitlist-sign-out")->isEnabled());
  EXPECT_FALSE(find<TextAction>("waitlist-delete")->isEnabled());
  EXPECT_FALSE(pill("waitlist-check")->isEnabled());
  EXPECT_FALSE(pill("waitlist-redeem")->isEnabled());
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return !screen->leaving(); }));
  EXPECT_TRUE(find<TextAction>("waitlist-sign-out")->isEnabled());
  EXPECT_TRUE(find<TextAction>("waitlist-delete")->isEnabled());
  EXPECT_TRUE(pill("waitlist-check")->isEnabled());
  EXPECT_EQ(toastText(), "Try later.");
  // A refused deletion must leave the user signed in.
  EXPECT_TRUE(session());
}

TEST_F(WaitlistScreenTest, AFailedSignOutGivesTheButtonsBackAndSaysWhy) {
  open(kWaitlisted);
  // The flow counts the call and then throws an AppException, whose sentence is the one the toast
  // should show.
  steered->failSignOut = true;
  click(find("waitlist-sign-out"));
  // leaving() is false before the sign-out begins as well as after it fails. The call count tells
  // the two apart.
  ASSERT_TRUE(runUntil([&] { return steered->signOuts == 1 && !screen->leaving(); }));
  EXPECT_TRUE(find<TextAction>("waitlist-sign-out")->isEnabled());
  EXPECT_TRUE(find<TextAction>("waitlist-delete")->isEnabled());
  EXPECT_TRUE(pill("waitlist-check")->isEnabled());
  EXPECT_TRUE(pill("waitlist-redeem")->isEnabled());
  EXPECT_EQ(toastText(), "Couldn't sign out. Try again.");
}

TEST_F(WaitlistScreenTest, ASuccessfulSignOutKeepsTheButtonsDisabledUntilTheScreenGoes) {
  open(kWaitlisted);
  click(find("waitlist-sign-out"));
  ASSERT_TRUE(runUntil([&] { return !session().has_value(); }));
  settle();
  EXPECT_EQ(steered->signOuts, 1);
  // After a success leaving() is not reset, so the buttons can't start a second action on a
  // session that has ended. Nothing in this test replaces the screen, so it can still be read.
  EXPECT_TRUE(screen->leaving());
  EXPECT_FALSE(find<TextAction>("waitlist-sign-out")->isEnabled());
  EXPECT_EQ(toastText(), "");
}
