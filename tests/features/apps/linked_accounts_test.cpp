// Linked accounts and the inbox switches: the records read leniently, the account list follows
// the service (and only the service, but for a disconnect), adding an account tells how it
// ended, and inbox switches are sent one after another and settle on the newest wish.
#include "features/apps/domain/linked_accounts.h"

#include <gtest/gtest.h>

#include "core/errors/app_exception.h"
#include "features/apps/domain/inbox_controls.h"
#include "features/apps/presentation/providers/accounts_providers.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/apps/presentation/providers/inbox_controls_provider.h"
#include "features/for_you/for_you_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

TEST(LinkedAccounts, ReadLenientlyWithOnlyCompleteFallbacks) {
  // Of the four fallbacks only the last survives: the first has an empty "use", the second is not
  // an object and the third has a number for its app. The app list is more lenient and turns 7
  // into text.
  const Account account = Account::fromJson(
      Json{{"id", "a1"},
           {"address", "me@x.com"},
           {"group", "Work"},
           {"apps", Json::array({"gmail", 7})},
           {"fallbacks", Json::array({{{"app", "gmail"}, {"use", ""}},
                                      "gmail",
                                      {{"app", 3}, {"use", "a2"}},
                                      {{"app", "googlecalendar"}, {"use", "a2"}}})}});
  EXPECT_EQ(account.group, AccountGroup::personal);  // only exactly "work" is work
  // The record does not say whether its group is confirmed, and silence reads as confirmed. Only
  // an explicit false asks for confirmation.
  EXPECT_TRUE(account.groupConfirmed);
  EXPECT_EQ(account.provider, "");
  EXPECT_EQ(account.apps, (QStringList{"gmail", "7"}));
  EXPECT_EQ(account.fallbacks, (QList<AccountFallback>{{"googlecalendar", "a2"}}));
  EXPECT_EQ(Account::fromJson(Json{{"group", "work"}, {"groupConfirmed", false}}).group,
            AccountGroup::work);
  // A value that is not an object gives an account with nothing in it instead of an error.
  EXPECT_TRUE(Account::fromJson(Json::array()).fallbacks.isEmpty());
}

TEST(LinkedAccounts, AnAppsAccountsComeFromTheListElseFromItsReferences) {
  const QList<Account> list = {
      Account::fromJson(Json{{"id", "a1"}, {"apps", Json::array({"slack"})}}),
      Account::fromJson(Json{{"id", "a2"}, {"apps", Json::array({"gmail"})}})};
  const QList<AccountRef> refs = {{"r1", "one@x.com", AccountGroup::personal},
                                  {"r2", "two@x.com", AccountGroup::work}};
  // The references are a fallback only. As a2 lists gmail, both references are ignored and one
  // account comes back, not three.
  EXPECT_EQ(accountsForApp("gmail", list, refs).size(), 1);
  EXPECT_EQ(accountsForApp("gmail", list, refs).front().id, "a2");
  // No account in the list has this app, so one account is built from each reference, in the same
  // order.
  const QList<Account> fromRefs = accountsForApp("googlecalendar", list, refs);
  ASSERT_EQ(fromRefs.size(), 2);
  EXPECT_EQ(fromRefs[1].group, AccountGroup::work);
  EXPECT_TRUE(fromRefs[1].groupConfirmed);
  // The references here name no provider, so it is worked out from the app.
  EXPECT_EQ(fromRefs[1].provider, "google");
  EXPECT_EQ(fromRefs[1].apps, QStringList{"googlecalendar"});
  // It is not enough that the account exists: a1 is in the list too, but its apps do not include
  // gmail.
  EXPECT_TRUE(connectLanded("gmail", "a2", list));
  EXPECT_FALSE(connectLanded("gmail", "a1", list));
}

TEST(InboxControlsRecord, MissingSwitchesReadAsReceiptsOnAndTheRestOff) {
  // A "yes" is not a boolean, so it is treated like a missing switch and money falls back to off.
  const InboxControls read = InboxControls::fromJson(Json{{"money", "yes"}, {"health", true}});
  EXPECT_EQ(read, (InboxControls{true, false, false, true}));
  EXPECT_EQ(read.withClass(InboxClass::transactional, false),
            (InboxControls{false, false, false, true}));
  EXPECT_EQ(nounOf(InboxClass::money), "bank alerts and statements");
}

// A consent page that grants one more account, as coming back from the browser would.
class GrantingPage final : public ConsentPage {
 public:
  explicit GrantingPage(FakeApps& apps) : apps_(apps) {}
  // The account is added before the outcome is returned, so a caller that reads the accounts after
  // this finds the new one.
  QCoro::Task<ConsentOutcome> open(QString url) override {
    opened << url;
    apps_.addAccount("gmail");
    co_return ConsentOutcome::returned;
  }
  QStringList opened;

 private:
  // A reference to the fixture's fake, which must outlive the page.
  FakeApps& apps_;
};

class AccountsTest : public ForYouServiceFixture {
 protected:
  // Only prepares the service and starts nothing, so each test can still change the data or bind
  // its own providers before it calls start().
  void SetUp() override {
    apps.setApps(Json::array({{{"slug", "gmail"}, {"name", "Gmail"}, {"connected", true}}}));
    // The first account names no group and so reads as personal. The second is work but
    // unconfirmed, which lets a test see both values change.
    apps.setAccounts(Json::array({{{"id", "a1"}, {"address", "me@x.com"}, {"apps", {"gmail"}}},
                                  {{"id", "a2"},
                                   {"address", "work@x.com"},
                                   {"group", "work"},
                                   {"groupConfirmed", false},
                                   {"apps", {"gmail"}}}}));
  }
  // Call it after start(). It keeps the providers alive for the test and waits for the first load,
  // so ids() has a list to read as soon as this returns.
  AccountsNotifier& accounts() {
    kept.push_back(container->keep(accountsProvider));
    kept.push_back(container->keep(appsProvider));
    EXPECT_TRUE(runUntil([&] { return !container->readState(accountsProvider).isLoading(); }));
    return *container->read(accountsProvider);
  }
  QStringList ids() {
    QStringList out;
    for (const Account& a : container->readState(accountsProvider).value()) out << a.id;
    return out;
  }
  // Gives the properties of the newest event; its name is the other half of the pair.
  Json lastEvent() { return analytics->captured.back().second; }
};

TEST_F(AccountsTest, NoAccountsIsAnEmptyListAndAFailedRefreshKeepsTheList) {
  // The service has no account list at all here. That must show as an empty list and not as an
  // error.
  apps.setAccounts(std::nullopt);
  start();
  AccountsNotifier& list = accounts();
  EXPECT_TRUE(ids().isEmpty());
  EXPECT_FALSE(container->readState(accountsProvider).hasError());
  apps.setAccounts(Json::array({{{"id", "a9"}}}));
  call(list.refresh());
  // This answer is used for one request only. The refresh that meets it neither throws nor clears
  // the list, so a9 stays.
  service.enqueue("GET", "/v1/accounts", failure(500));
  call(list.refresh());
  EXPECT_EQ(ids(), QStringList{"a9"});
  EXPECT_FALSE(container->readState(accountsProvider).hasError());
}

TEST_F(AccountsTest, AGroupChangesOnlyOnceTheServiceAnswersAndADisconnectAtOnce) {
  start();
  AccountsNotifier& list = accounts();
  service.enqueue("PATCH", "/v1/accounts/a2", failure(500));
  // The failure reaches the caller, and the next line shows that the list did not change ahead of
  // the answer.
  EXPECT_THROW(call(list.setGroup("a2", AccountGroup::personal)), ApiException);
  EXPECT_EQ(container->readState(accountsProvider).value()[1].group, AccountGroup::work);
  call(list.setGroup("a2", AccountGroup::personal));
  EXPECT_EQ(container->readState(accountsProvider).value()[1].group, AccountGroup::personal);
  // Choosing a group also confirms it, although the account came in unconfirmed.
  EXPECT_TRUE(container->readState(accountsProvider).value()[1].groupConfirmed);
  EXPECT_EQ(lastEvent(), Json({{"group", "personal"}}));

  // The account leaves the list before the refreshes that follow have answered.
  FakeService::Response slowList = FakeService::Response::json(200, R"({"items":[]})");
  slowList.hold = true;
  service.enqueue("GET", "/v1/accounts", slowList);
  bool done = false;
  // The lambda has a name because its coroutine reaches the captures through the lambda object,
  // which must live until the task has ended.
  const auto disconnect = [&]() -> QCoro::Task<> {
    co_await list.disconnect("a1");
    done = true;
  };
  QCoro::Task<> running = disconnect();
  ASSERT_TRUE(runUntil([&] { return service.count("DELETE", "/v1/accounts/a1") == 1; }));
  // The refresh is still held, so a1 can only have left through the notifier's own removal.
  ASSERT_TRUE(runUntil([&] { return ids() == QStringList{"a2"}; }));
  EXPECT_FALSE(done);
  // The held answer is empty while the local list still has a2. The two differ so that the test
  // can tell which one is showing.
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return done; }));
  EXPECT_TRUE(ids().isEmpty());  // then the refresh's answer
  EXPECT_EQ(analytics->captured.back().first, "app_account_disconnected");
}

TEST_F(AccountsTest, AddingAnAccountTellsHowItEnded) {
  // The test keeps its own pointer to the page so that it can count the addresses opened later.
  auto page = std::make_shared<GrantingPage>(apps);
  start({bind(consentPageProvider, std::static_pointer_cast<ConsentPage>(page))});
  AccountsNotifier& list = accounts();

  // The call asks the service for one more account, opens the page, which grants it, and then
  // finds the address that was not there before.
  const AddedAccount added = call(list.addAnother("gmail", AppEntry::forYou));
  EXPECT_EQ(added.outcome, AddAccountOutcome::added);
  ASSERT_TRUE(added.address);
  EXPECT_TRUE(added.address->startsWith("new"));
  EXPECT_EQ(body(service.requestsTo("POST", "/v1/apps/gmail/connect").back()),
            Json({{"another", true}}));
  EXPECT_EQ(analytics->captured.back().first, "app_account_added");
  EXPECT_EQ(lastEvent()["outcome"], "added");
  EXPECT_EQ(lastEvent()["source"], "for_you");
  EXPECT_TRUE(lastEvent().contains("connected_at"));

  // An empty consent address: already connected, nothing opened.
  service.enqueue("POST", "/v1/apps/gmail/connect",
                  FakeService::Response::json(200, R"({"alreadyConnected":false,"url":""})"));
  // The answer says "alreadyConnected" is false, so it is the empty address that decides the
  // outcome.
  EXPECT_EQ(call(list.addAnother("gmail", AppEntry::appPage)).outcome,
            AddAccountOutcome::alreadyConnected);
  // The one address is from the first call; the second opened none.
  EXPECT_EQ(page->opened.size(), 1);
}

TEST_F(AccountsTest, TheSeventhAccountIsRefusedAndRecordedAsFailed) {
  Json six = Json::array();
  // Builds a0 to a5, all with gmail, so the next account would be the seventh.
  for (int i = 0; i < 6; ++i) six.push_back({{"id", "a" + std::to_string(i)}, {"apps", {"gmail"}}});
  apps.setAccounts(six);
  start();
  AccountsNotifier& list = accounts();
  // Caught by hand and not with EXPECT_THROW, because the exception's code is checked too.
  try {
    call(list.addAnother("gmail", AppEntry::appPage));
    ADD_FAILURE() << "the seventh account was not refused";
  } catch (const ApiException& e) {
    EXPECT_EQ(e.code(), "too_many_accounts");
  }
  // The failure is recorded as well as thrown: the event is already there when the caller has
  // caught the exception.
  EXPECT_EQ(lastEvent()["outcome"], "failed");
  EXPECT_EQ(lastEvent()["error"], "too_many_accounts");
}

TEST_F(AccountsTest, WithTheSystemBrowserTheAccountComesLater) {
  start();
  AccountsNotifier& list = accounts();
  // With no consent page bound, the address goes to the launcher. The call cannot learn how
  // consent ended there, so it returns without an account.
  EXPECT_EQ(call(list.addAnother("gmail", AppEntry::appPage)).outcome,
            AddAccountOutcome::openedOutside);
  ASSERT_EQ(launcher->launched.size(), 1);
  EXPECT_TRUE(launcher->launched.front().query().contains("another=1"));
  EXPECT_EQ(lastEvent()["outcome"], "openedOutside");
}

class InboxControlsTest : public ForYouServiceFixture {
 protected:
  void SetUp() override {
    apps.setInboxControls(
        Json{{"transactional", true}, {"threads", false}, {"money", false}, {"health", true}});
    start();
    kept.push_back(container->keep(inboxControlsProvider));
    ASSERT_TRUE(runUntil([&] { return !container->readState(inboxControlsProvider).isLoading(); }));
  }
  InboxControlsNotifier& controls() { return *container->read(inboxControlsProvider); }
  // The loaded value is itself optional: empty means that the service has no controls, not that
  // they are still loading.
  std::optional<InboxControls> shown() {
    return container->readState(inboxControlsProvider).value();
  }
  static FakeService::Response held(FakeService::Response response) {
    response.hold = true;
    return response;
  }
  // The bodies in the order they were sent, which is what the queueing test compares.
  std::vector<Json> puts() {
    std::vector<Json> out;
    for (const auto& r : service.requestsTo("PUT", "/v1/inbox/controls")) out.push_back(body(r));
    return out;
  }
};

TEST_F(InboxControlsTest, ChangesGoOneAfterAnotherAndShowAtOnce) {
  service.enqueue("PUT", "/v1/inbox/controls",
                  held(FakeService::Response::json(200, R"({"health":false})")));
  bool healthDone = false, moneyDone = false;
  const auto health = [&]() -> QCoro::Task<> {
    co_await controls().set(InboxClass::health, false);
    healthDone = true;
  };
  const auto money = [&]() -> QCoro::Task<> {
    co_await controls().set(InboxClass::money, true);
    moneyDone = true;
  };
  // Both changes start before any answer can arrive. Each shows its own switch at once, although
  // only the first has a request under way.
  QCoro::Task<> first = health();
  QCoro::Task<> second = money();
  EXPECT_TRUE(shown()->money);
  EXPECT_FALSE(shown()->health);
  ASSERT_TRUE(runUntil([&] { return service.count("PUT", "/v1/inbox/controls") == 1; }));
  // The condition never holds, so the whole wait is used up and a second request sent too early
  // would have time to show.
  runUntil([] { return false; }, 50);
  EXPECT_EQ(service.count("PUT", "/v1/inbox/controls"), 1);  // money waits for health
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return healthDone && moneyDone; }));
  // Each request carries only the switch that changed, so one change does not send a value for
  // another switch.
  EXPECT_EQ(puts(), (std::vector<Json>{{{"health", false}}, {{"money", true}}}));
  EXPECT_EQ(analytics->captured.back().second, Json({{"control", "money"}, {"on", true}}));
}

TEST_F(InboxControlsTest, OnThenOffWithTheFirstRequestFailingEndsOff) {
  service.enqueue("PUT", "/v1/inbox/controls", failure(500));
  bool onFailed = false;
  const auto on = [&]() -> QCoro::Task<> {
    try {
      co_await controls().set(InboxClass::money, true);
    } catch (const ApiException&) {
      onFailed = true;
    }
  };
  // The second change waits for the first request, which fails.
  QCoro::Task<> first = on();
  // Made while the first request is unanswered, so off is the newest wish when that request fails.
  QCoro::Task<> second = controls().set(InboxClass::money, false);
  EXPECT_FALSE(shown()->money);
  ASSERT_TRUE(
      runUntil([&] { return onFailed && service.count("PUT", "/v1/inbox/controls") == 2; }));
  drain();
  // Undoing the failed change must not write over the newer one. With nothing newer waiting, as
  // for the threads below, the failure does put the switch back.
  EXPECT_FALSE(shown()->money);

  // A single failed change puts its switch back.
  service.enqueue("PUT", "/v1/inbox/controls", failure(500));
  EXPECT_THROW(call(controls().set(InboxClass::threads, true)), ApiException);
  EXPECT_FALSE(shown()->threads);
}

TEST_F(InboxControlsTest, AReplyAfterSignOutIsDroppedWithoutAFailure) {
  // The answer is both held and a failure, so it can be let go after the user has changed.
  // Dropping it must also drop its error.
  service.enqueue("PUT", "/v1/inbox/controls", held(failure(500)));
  bool ended = false, failed = false;
  const auto run = [&]() -> QCoro::Task<> {
    try {
      co_await controls().set(InboxClass::threads, true);
    } catch (const std::exception&) {
      failed = true;
    }
    // Set outside the try, so the wait below ends whether the change throws or not.
    ended = true;
  };
  QCoro::Task<> change = run();
  ASSERT_TRUE(runUntil([&] { return service.count("PUT", "/v1/inbox/controls") == 1; }));
  auth->signOutNow();
  // A second user is signed in before the answer comes, so a late reply would otherwise meet the
  // wrong user's controls.
  auth->signIn("u2");
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return ended; }));
  EXPECT_FALSE(failed);
}

TEST_F(InboxControlsTest, TurningOffReloadsTheDeckThroughTheHookAndNoControlsChangeNothing) {
  int reloads = 0;
  // The hook's action is replaced by a counter, so the test needs no deck.
  container->read(inboxSwitchedOffHookProvider)->run = [&](ProviderContainer&) { ++reloads; };
  call(controls().set(InboxClass::health, false));
  call(controls().set(InboxClass::money, true));
  // Two changes but one reload: only turning a switch off runs the hook.
  EXPECT_EQ(reloads, 1);

  apps.setInboxControls(std::nullopt);
  call(controls().refresh());
  // The service now has no controls, so there is nothing to change and the call below returns
  // without sending a request.
  EXPECT_EQ(shown(), std::nullopt);
  const auto before = service.count("PUT", "/v1/inbox/controls");
  call(controls().set(InboxClass::money, false));
  EXPECT_EQ(service.count("PUT", "/v1/inbox/controls"), before);
}

}  // namespace
