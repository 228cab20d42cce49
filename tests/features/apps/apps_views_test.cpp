// The apps' views over the fake service: the inbox switches (the turn-off question, the row that
// loads them again), the offer to read bank alerts after Gmail connects, and the linked accounts
// with their sheet (adding one more, confirming a group, stopping a fallback, disconnecting).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include "core/widgets/brivo_sheet.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/widget_link_context.h"
#include "features/apps/presentation/providers/accounts_providers.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/apps/presentation/providers/inbox_controls_provider.h"
#include "features/apps/presentation/widgets/accounts_section.h"
#include "features/apps/presentation/widgets/bank_alerts_offer.h"
#include "features/apps/presentation/widgets/inbox_controls_section.h"
#include "features/for_you/for_you_window_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

// Tests here check the screen and the traffic together: they press widgets found by key, then read
// what reached the fake service, the toast and the captured analytics.
class AppsViewsTest : public ForYouWindowFixture {
 protected:
  // The newest shown widget of that key (a sheet or dialog that closes may linger while it goes).
  template <class T = QWidget>
  T* waitFor(const QString& key, int ms = 3000) {
    T* found = nullptr;
    // The search starts afresh on every pass, so a widget that was found earlier but has closed
    // since is not returned. Callers pass 0 for ms to ask about the present moment, mostly to show
    // that something is gone.
    runUntil(
        [&] {
          found = nullptr;
          // There is no break, so the last match wins. Being visible is not enough: a widget whose
          // sheet has closed is passed over even while it is still on screen.
          for (T* w : window->findChildren<T*>(key))
            if (w->isVisible() && !(BrivoSheet::of(w) && BrivoSheet::of(w)->isClosed())) found = w;
          return found != nullptr;
        },
        ms);
    return found;
  }
  // The ASSERT needs a void function and ends only this helper. The calling test runs on with the
  // failure recorded, so later failures may just follow from a key that was not found.
  void tap(const QString& key) {
    auto* target = waitFor(key);
    ASSERT_NE(target, nullptr) << key.toStdString();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    settle();
  }
  // Gives an empty text while no toast is up. Tests that compare the text first wait until a toast
  // is there.
  QString toast() const { return BrivoToast::current() ? BrivoToast::current()->text() : ""; }
  // Returns the whole list of bodies, so a test that compares it with an expected list also fails
  // on a request too many.
  std::vector<Json> bodiesOf(const char* method, const char* path) {
    std::vector<Json> out;
    for (const auto& r : service.requestsTo(method, path)) out.push_back(body(r));
    return out;
  }
  int captured(const QString& event) const {
    int n = 0;
    for (const auto& [name, properties] : analytics->captured) n += name == event;
    return n;
  }
};

// ---- the inbox switches

class InboxSwitchesTest : public AppsViewsTest {
 protected:
  // The provider has settled before the section is built, so each test starts from a known
  // outcome. Whatever the service should answer must be set up before this call.
  void openSection() {
    open();
    kept.push_back(container->keep(inboxControlsProvider));
    // Waits for the end of loading rather than for a value, because the tests with a failed load
    // and with a 404 have to get past this point too.
    ASSERT_TRUE(runUntil([&] { return !container->readState(inboxControlsProvider).isLoading(); }));
    show(new InboxControlsSection(*container));
  }
};

TEST_F(InboxSwitchesTest, TurningOneOffAsksFirstAndSendsNothingWhenDeclined) {
  apps.setInboxControls(Json{{"transactional", true}, {"threads", true}});
  openSection();
  tap(InboxControlsSection::toggleKey(InboxClass::threads));
  ASSERT_NE(waitFor("confirm-dialog"), nullptr);
  tap("dialog-cancel");
  // A count of 0 says something only once pending work has had its chance to run, so this comes
  // before the checks that nothing was sent.
  drain();
  EXPECT_EQ(service.count("PUT", "/v1/inbox/controls"), 0);
  EXPECT_EQ(captured("inbox_control_changed"), 0);
  EXPECT_TRUE(container->readState(inboxControlsProvider).value()->threads);
  EXPECT_TRUE(
      waitFor<QAbstractButton>(InboxControlsSection::toggleKey(InboxClass::threads))->isChecked());

  // The same switch is pressed again after the refusal, which also shows that declining leaves it
  // usable.
  tap(InboxControlsSection::toggleKey(InboxClass::threads));
  tap("dialog-confirm");
  ASSERT_TRUE(runUntil([&] { return service.count("PUT", "/v1/inbox/controls") == 1; }));
  // Only the switch that changed is sent: transactional was loaded as well but is not in the body.
  EXPECT_EQ(bodiesOf("PUT", "/v1/inbox/controls").front(), Json({{"threads", false}}));
}

TEST_F(InboxSwitchesTest, SwitchesThatDidNotLoadOfferToLoadAgain) {
  // One failure is queued, so the first load takes it and the retry gets the switches set on the
  // next line.
  service.enqueue("GET", "/v1/inbox/controls", failure(500, "Down."));
  apps.setInboxControls(Json{{"transactional", true}, {"money", true}});
  openSection();
  ASSERT_NE(waitFor("inbox-controls-retry"), nullptr);
  // The retry row stands in place of the switches. The test checks both directions: no switch
  // while the row shows, and no row once the switch is back.
  EXPECT_EQ(waitFor(InboxControlsSection::toggleKey(InboxClass::money), 0), nullptr);
  tap("inbox-controls-retry");
  ASSERT_NE(waitFor(InboxControlsSection::toggleKey(InboxClass::money)), nullptr);
  EXPECT_EQ(waitFor("inbox-controls-retry", 0), nullptr);
}

TEST_F(InboxSwitchesTest, AUserWithoutSwitchesSeesNothingOfThem) {
  openSection();  // the service has no controls for this user: 404
  // Looked up with findChild because waitFor returns visible widgets only and could not tell a
  // hidden section from one that was never built.
  EXPECT_FALSE(window->findChild<InboxControlsSection*>()->isVisible());
}

// ---- the bank-alerts offer

struct OfferCase {
  const char* name;
  std::optional<Json> controls;  // none: the service has none
  bool asks;
  // Must stay false where asks is false: the expected PUT is worked out from this flag alone,
  // whether or not a dialog was shown.
  bool agrees = false;
};

std::vector<OfferCase> offerCases() {
  return {
      {"AgreedTurnsBankAlertsOn", Json{{"money", false}}, true, true},
      {"DeclinedChangesNothing", Json{{"money", false}}, true, false},
      {"AlreadyOnAsksNothing", Json{{"money", true}}, false},
      {"WithoutSwitchesAsksNothing", std::nullopt, false},
  };
}

class BankAlertsOfferTest : public AppsViewsTest,
                            public ::testing::WithParamInterface<OfferCase> {};

TEST_P(BankAlertsOfferTest, AsksOnlyWhileBankAlertsAreOff) {
  const OfferCase& c = GetParam();
  apps.setInboxControls(c.controls);
  open();
  showAll();
  bool done = false;
  // The lambda has a name because a coroutine lambda reaches its captures through the closure
  // object. That object must live until the coroutine ends, which a temporary called on the spot
  // would not.
  const auto offer = [&]() -> QCoro::Task<> {
    co_await offerBankAlerts(std::make_shared<WidgetLinkContext>(window.get(), *container));
    done = true;
  };
  // The task is started but not awaited here, so the test can answer the dialog while the offer is
  // suspended on it. The done flag then tells that it ran to its end.
  QCoro::Task<> running = offer();
  if (c.asks) {
    ASSERT_NE(waitFor("confirm-dialog"), nullptr);
    tap(c.agrees ? "dialog-confirm" : "dialog-cancel");
  }
  ASSERT_TRUE(runUntil([&] { return done; }));
  drain();
  EXPECT_EQ(waitFor("confirm-dialog", 0), nullptr);
  // Whole lists are compared: agreeing must give exactly one PUT with money set to true, and the
  // other cases must give none.
  const std::vector<Json> puts = bodiesOf("PUT", "/v1/inbox/controls");
  const std::vector<Json> expected =
      c.agrees ? std::vector<Json>{Json{{"money", true}}} : std::vector<Json>{};
  EXPECT_EQ(puts, expected);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Offers, BankAlertsOfferTest, ::testing::ValuesIn(offerCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the linked accounts

// A consent page that links one more account of the app.
class GrantingPage final : public ConsentPage {
 public:
  explicit GrantingPage(FakeApps& apps) : apps_(apps) {}
  // The account is added before the outcome is handed back, so a caller that reloads the accounts
  // after awaiting this page finds the new one.
  QCoro::Task<ConsentOutcome> open(QString) override {
    apps_.addAccount("gmail");
    co_return ConsentOutcome::returned;
  }

 private:
  // Held by reference, so the fake must outlive the page. It has to be the same fake that serves
  // the account list, or the new account would not show up there.
  FakeApps& apps_;
};

class AccountsViewTest : public AppsViewsTest {
 protected:
  // Between them the two accounts cover what the tests need: a1 has Gmail only and falls back on
  // a2 for googlecalendar, while the work group of a2 is not yet confirmed.
  Json accounts =
      Json::array({{{"id", "a1"},
                    {"address", "asha@example.com"},
                    {"apps", {"gmail"}},
                    {"fallbacks", Json::array({{{"app", "googlecalendar"}, {"use", "a2"}}})}},
                   {{"id", "a2"},
                    {"address", "asha@work.example.com"},
                    {"group", "work"},
                    {"groupConfirmed", false},
                    {"apps", {"gmail", "googlecalendar"}}}});

  // The fake is filled before the window opens, so the first load already sees the data. A test
  // that needs other accounts changes the accounts field before it calls this.
  void openSection(std::vector<Binding> extra = {}) {
    apps.setAccounts(accounts);
    apps.setApps(Json::array({{{"slug", "gmail"}, {"name", "Gmail"}, {"connected", true}}}));
    open({}, std::move(extra));
    kept.push_back(container->keep(accountsProvider));
    kept.push_back(container->keep(appsProvider));
    // Unlike the inbox tests, this waits for values: both loads must have succeeded before the
    // section is built.
    ASSERT_TRUE(runUntil([&] {
      return container->readState(accountsProvider).hasValue() &&
             container->readState(appsProvider).hasValue();
    }));
    ConnectedApp gmail;
    gmail.slug = "gmail";
    gmail.name = "Gmail";
    gmail.connected = true;
    show(new AccountsSection(*container, gmail, new QWidget));
  }
  // Reads the provider's list and not the labels on screen. It needs loaded accounts, which
  // openSection has waited for.
  QStringList addresses() {
    QStringList out;
    for (const Account& a : container->readState(accountsProvider).value()) out << a.address;
    return out;
  }
};

struct AddCase {
  const char* name;
  // The default matches the two accounts of the fixture. A higher number is filled up by the test.
  int accounts = 2;
  bool grants = false;     // the consent page links the account
  bool launches = true;    // the system browser opens
  bool noConsent = false;  // the service answers with no consent address
  // Compared with the end of the toast, so a case may leave out how it begins, as Added does with
  // whatever stands before " is connected."
  const char* toast;
  ToastKind kind;
};

// Each case names only what differs from the defaults, in the order the fields are declared, as
// the language demands. Added, for instance, keeps two accounts and a browser that opens.
std::vector<AddCase> addCases() {
  return {
      {.name = "FinishInTheBrowser",
       .toast = "Finish signing in to Gmail in your browser, then come back.",
       .kind = ToastKind::info},
      {.name = "TheSignInPageDidNotOpen",
       .launches = false,
       .toast = "Couldn't open the sign-in page for Gmail.",
       .kind = ToastKind::error},
      {.name = "TheSeventhAccount",
       .accounts = 6,
       .toast = "You can connect up to 6 accounts.",
       .kind = ToastKind::error},
      {.name = "Added", .grants = true, .toast = " is connected.", .kind = ToastKind::success},
      {.name = "AlreadyThere",
       .noConsent = true,
       .toast = "That account is already connected.",
       .kind = ToastKind::info},
  };
}

class AddAnotherAccountTest : public AccountsViewTest,
                              public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddAnotherAccountTest, TellsHowItEndedAndIsReadyAgain) {
  const AddCase& c = GetParam();
  // For six accounts this runs with i from 2 to 5 and adds x2 to x5, all with Gmail. For two
  // accounts it does nothing.
  for (int i = int(accounts.size()); i < c.accounts; ++i)
    accounts.push_back({{"id", "x" + std::to_string(i)}, {"apps", {"gmail"}}});
  launcher->answer = c.launches;
  // The answer says alreadyConnected is false and the case still expects the already-connected
  // toast, so that flag cannot be what brings it up.
  if (c.noConsent)
    service.enqueue("POST", "/v1/apps/gmail/connect",
                    FakeService::Response::json(200, R"({"alreadyConnected":false,"url":""})"));
  std::vector<Binding> extra;
  if (c.grants)
    extra.push_back(bind(consentPageProvider, std::static_pointer_cast<ConsentPage>(
                                                  std::make_shared<GrantingPage>(apps))));
  openSection(std::move(extra));
  tap("accounts-add-another");
  ASSERT_TRUE(runUntil([&] { return BrivoToast::current() != nullptr; }));
  EXPECT_TRUE(toast().endsWith(QString::fromUtf8(c.toast))) << toast().toStdString();
  EXPECT_EQ(BrivoToast::current()->kind(), c.kind);
  // The toast may come before the button is ready again, so this waits for it. The button is
  // looked up on each pass in case the section has replaced it.
  ASSERT_TRUE(runUntil([&] {
    auto* add = waitFor<QAbstractButton>("accounts-add-another", 0);
    return add && add->isEnabled();
  }));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, AddAnotherAccountTest, ::testing::ValuesIn(addCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountsViewTest, AGuessedGroupIsKeptOrMovedOnTheService) {
  openSection();
  tap("accounts-keep-a2");
  ASSERT_TRUE(runUntil([&] { return service.count("PATCH", "/v1/accounts/a2") == 1; }));
  // Confirmed now: the question goes; a move of another account still asks the service.
  ASSERT_TRUE(runUntil([&] { return waitFor("accounts-keep-a2", 0) == nullptr; }));
  // The test's own copy is changed and handed over whole, which brings back the question that the
  // first answer had removed.
  accounts[1]["groupConfirmed"] = false;
  apps.setAccounts(accounts);
  // The refresh is awaited so that the section has the unconfirmed group again before the test
  // looks for the move button.
  await(container->read(accountsProvider)->refresh());
  tap("accounts-move-a2");
  ASSERT_TRUE(runUntil([&] { return service.count("PATCH", "/v1/accounts/a2") == 2; }));
  // Keeping sends the guessed group itself, work, and moving sends the other one, personal. Both
  // go to a2.
  EXPECT_EQ(bodiesOf("PATCH", "/v1/accounts/a2"),
            (std::vector<Json>{Json{{"group", "work"}}, Json{{"group", "personal"}}}));
}

TEST_F(AccountsViewTest, TheSheetStopsAFallbackAndSaysSoWhenItCannot) {
  openSection();
  tap("accounts-open-a1");
  ASSERT_NE(waitFor("account-sheet"), nullptr);
  // Only the first DELETE meets this failure. The second press below reaches the fake's normal
  // answer.
  service.enqueue("DELETE", "/v1/accounts/a1/fallbacks/googlecalendar", failure(500, "Down."));
  tap("account-sheet-stop-googlecalendar");
  ASSERT_TRUE(runUntil([&] { return BrivoToast::current() != nullptr; }));
  EXPECT_EQ(toast(), "Couldn't change that just now. Please try again.");
  EXPECT_EQ(BrivoToast::current()->kind(), ToastKind::error);
  // After a failure the fallback is still listed, so the user can try again from the same sheet.
  ASSERT_NE(waitFor("account-sheet-stop-googlecalendar"), nullptr);
  BrivoToast::hide();
  tap("account-sheet-stop-googlecalendar");
  // The count is 2 because the failed request is counted as well.
  ASSERT_TRUE(runUntil(
      [&] { return service.count("DELETE", "/v1/accounts/a1/fallbacks/googlecalendar") == 2; }));
  ASSERT_TRUE(runUntil([&] { return waitFor("account-sheet-stop-googlecalendar", 0) == nullptr; }));
  EXPECT_NE(waitFor("account-sheet"), nullptr);  // still open
}

TEST_F(AccountsViewTest, TheSheetDisconnectsOnlyOnceConfirmedAndThenCloses) {
  openSection();
  tap("accounts-open-a1");
  ASSERT_NE(waitFor("account-sheet"), nullptr);
  tap("account-sheet-disconnect");
  ASSERT_NE(waitFor("confirm-dialog"), nullptr);
  tap("dialog-cancel");
  drain();
  EXPECT_EQ(service.count("DELETE", "/v1/accounts/a1"), 0);
  ASSERT_NE(waitFor("account-sheet"), nullptr);

  tap("account-sheet-disconnect");
  tap("dialog-confirm");
  // A closed sheet counts as gone here even if its widget lingers, because waitFor skips it.
  ASSERT_TRUE(runUntil([&] { return waitFor("account-sheet", 0) == nullptr; }));
  // Exactly one over the whole test, so the cancelled round added nothing.
  EXPECT_EQ(service.count("DELETE", "/v1/accounts/a1"), 1);
  EXPECT_FALSE(addresses().contains("asha@example.com"));
}

}  // namespace
