/*
 * Drives the drawer's account card through the whole shell, with a fake service behind it, to
 * check the names it shows, its opening panel, account deletion and sign-out. The fixture's steps
 * build on each other: the record and the identity are set first, openCard then starts the shell
 * and waits for the record, and confirmDeletion goes as far as the confirmation, leaving the
 * deciding click to the test. Outcomes are read from the card, the toast and the session, so a
 * test covers what the user sees and what is left signed in.
 */
#include "app/shell/drawer_account_card.h"

#include "core/design/bits.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/widgets/text_action.h"
#include "shell_fixture.h"

namespace {

class AccountCardTest : public ShellFixture {
 protected:
  DrawerAccountCard* card() const { return drawer()->accountCard(); }
  // Opens the drawer on "/chats" once the account record has loaded.
  void openCard() {
    serveConversations(Json::array());
    startShell();
    go("/chats");
    openDrawer();
    // Loading ends on an error as well as on a value, so this wait says only that the request is
    // over.
    ASSERT_TRUE(runUntil([&] { return !container->readState(meProvider).isLoading(); }));
    settle();
  }
  // The /v1/me record with the given name and e-mail (null when none); access active.
  void serveMe(std::optional<std::string> name, std::optional<std::string> email) {
    Json me = {{"id", identity.uid}, {"access", {{"state", "active"}}}};
    // A missing name or e-mail is sent as an explicit JSON null; the key itself stays in the
    // record.
    me["name"] = name ? Json(*name) : Json(nullptr);
    me["email"] = email ? Json(*email) : Json(nullptr);
    // The handler holds the body through a shared pointer, so the text outlives this call and
    // serves repeated requests.
    auto body = std::make_shared<std::string>(me.dump());
    service.on("GET", "/v1/me", [body](const FakeService::Request&) {
      return FakeService::Response::json(200, *body);
    });
  }
  void expand() {
    click(card()->accountRow());
    finishMotion();
  }
  void confirmDeletion() {
    expand();
    click(card()->deleteButton());
    settle();
  }
};

}  // namespace

// One row of the naming table: sessionName goes into the signed-in identity, the two record fields
// into the served record, and shown and email are what the card must then display.
struct NameCase {
  const char* name;
  std::string sessionName;
  std::optional<std::string> recordName;
  std::optional<std::string> recordEmail;
  QString shown;
  QString email;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameCase; failures then print the case name instead of raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class AccountNameTest : public AccountCardTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(AccountNameTest, NamesTheAccountFromTheRecordThenTheSessionThenTheUserId) {
  const NameCase& c = GetParam();
  // Both sources must be in place before openCard, which starts the shell and loads the record.
  identity.name = c.sessionName;
  serveMe(c.recordName, c.recordEmail);
  openCard();
  EXPECT_EQ(card()->objectName(), "account-card");
  EXPECT_EQ(card()->accountRow()->objectName(), "account-row");
  EXPECT_EQ(card()->name(), c.shown);
  EXPECT_EQ(card()->email(), c.email);
  // The initial is worked out from the expected name, so the avatar has to follow the same
  // fallback as the text.
  EXPECT_EQ(card()->findChild<InitialAvatar*>()->initial(), InitialAvatar::initialOf(c.shown));
}

// In blank_record_name the record's two spaces count as no name, so the session's "Ada Lovelace"
// is shown, and the null e-mail gives way to the session's. With no name in either place, no_names
// falls through to the user id, "uid-ada".
INSTANTIATE_TEST_SUITE_P(
    Sources, AccountNameTest,
    ::testing::Values(NameCase{"record", "Ada Lovelace", "Countess Ada", "ada@work.example",
                               "Countess Ada", "ada@work.example"},
                      NameCase{"blank_record_name", "Ada Lovelace", "  ", std::nullopt,
                               "Ada Lovelace", "ada@example.com"},
                      NameCase{"no_names", "", std::nullopt, std::nullopt, "uid-ada",
                               "ada@example.com"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountCardTest, WithoutAnEmailTheConfirmationNamesThisAccount) {
  EXPECT_EQ(DrawerAccountCard::deleteSentence(""),
            "Delete this account and everything in it: your chats, memories, routines, rules, "
            "saved passwords and app connections. This cannot be undone.");
  EXPECT_EQ(DrawerAccountCard::deleteSentence("ada@example.com"),
            "Delete ada@example.com and everything in it: your chats, memories, routines, rules, "
            "saved passwords and app connections. This cannot be undone.");
}

TEST_F(AccountCardTest, TheRowOpensThePanelAndClosingItDropsTheConfirmation) {
  openCard();
  EXPECT_FALSE(card()->expanded());
  EXPECT_FALSE(card()->signOutButton()->isVisible());
  expand();
  EXPECT_TRUE(card()->expanded());
  EXPECT_TRUE(card()->signOutButton()->isVisible());
  EXPECT_TRUE(card()->deleteButton()->isVisible());
  click(card()->deleteButton());
  settle();
  EXPECT_TRUE(card()->confirming());
  EXPECT_TRUE(card()->confirmDeleteButton()->isVisible());
  EXPECT_EQ(card()->confirmDeleteButton()->objectName(), "confirm-delete-account");
  EXPECT_EQ(card()->deleteText()->text(), DrawerAccountCard::deleteSentence("ada@example.com"));
  click(card()->keepButton());
  settle();
  EXPECT_FALSE(card()->confirming());
  EXPECT_TRUE(card()->signOutButton()->isVisible());

  // The confirmation is opened again so that the row collapses the panel while it is still
  // pending.
  click(card()->deleteButton());
  click(card()->accountRow());  // collapsing
  finishMotion();
  EXPECT_FALSE(card()->expanded());
  EXPECT_FALSE(card()->confirming());
  expand();
  EXPECT_FALSE(card()->confirming());
}

TEST_F(AccountCardTest, AFailedDeletionClearsTheFlagsAndSaysWhyAndTheCardStaysUsable) {
  openCard();
  confirmDeletion();
  auto refusal =
      FakeService::Response::json(500, R"({"error":{"code":"busy","message":"Try in a bit."}})");
  // Holding the reply keeps the request in flight until releaseHeld, which gives the test time to
  // look at the busy state.
  refusal.hold = true;
  service.enqueue("DELETE", "/v1/me", refusal);
  click(card()->confirmDeleteButton());
  // The request is counted while its reply is still held, so the checks below run in mid-deletion.
  ASSERT_TRUE(runUntil([&] { return service.count("DELETE", "/v1/me") == 1; }));
  EXPECT_TRUE(card()->deleting());
  EXPECT_EQ(card()->confirmDeleteButton()->text(), "Deleting…");
  EXPECT_FALSE(card()->confirmDeleteButton()->isEnabled());
  EXPECT_FALSE(card()->keepButton()->isEnabled());
  EXPECT_FALSE(card()->signOutButton()->isEnabled());
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return !card()->deleting(); }));
  EXPECT_FALSE(card()->confirming());
  // The toast carries the message from the service's error body, not a wording of the card's own.
  EXPECT_EQ(toastText(), "Try in a bit.");
  EXPECT_TRUE(card()->signOutButton()->isEnabled());
  EXPECT_TRUE(card()->signOutButton()->isVisible());
  EXPECT_EQ(card()->confirmDeleteButton()->text(), "Delete account");
  EXPECT_TRUE(session());
}

TEST_F(AccountCardTest, ASuccessfulDeletionEndsTheSession) {
  service.on("DELETE", "/v1/me",
             [](const FakeService::Request&) { return FakeService::Response::empty(204); });
  openCard();
  confirmDeletion();
  click(card()->confirmDeleteButton());
  // The session's end is the signal that the deletion went through; the request count then shows
  // it was sent once.
  ASSERT_TRUE(runUntil([&] { return !session().has_value(); }));
  EXPECT_EQ(service.count("DELETE", "/v1/me"), 1);
  EXPECT_EQ(toastText(), "");
}

TEST_F(AccountCardTest, SignOutClosesTheDrawerFirstThenEndsTheSession) {
  openCard();
  expand();
  click(card()->signOutButton());
  // Checked before waiting for the session to end, since the drawer must not stay open until the
  // sign-out completes.
  EXPECT_FALSE(shell()->isDrawerOpen());
  ASSERT_TRUE(runUntil([&] { return !session().has_value(); }));
  EXPECT_EQ(steered->signOuts, 1);
  EXPECT_EQ(toastText(), "");
}

TEST_F(AccountCardTest, ASignOutFailureIsToldEvenThoughTheDrawerHasClosed) {
  openCard();
  steered->failSignOut = true;
  expand();
  click(card()->signOutButton());
  // A failing attempt is counted too, so this marks the moment the sign-out was tried.
  ASSERT_TRUE(runUntil([&] { return steered->signOuts == 1; }));
  finishMotion();
  // With the drawer gone from the window, the toast awaited next has to be shown by something that
  // outlives the card.
  EXPECT_FALSE(window->findChild<AppDrawer*>());
  ASSERT_TRUE(runUntil([&] { return !toastText().isEmpty(); }));
  EXPECT_EQ(toastText(), "Couldn't sign out. Try again.");
}
