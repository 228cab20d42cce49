// A For You action, wherever it is tapped: a ready text goes to the composer, a started task holds
// the caller until its thread closes, the other outcomes become toasts, consent, a countdown or the
// connect sheet (at most two per tap); a gone screen keeps only the task; links leave the
// application only when they may.
#include "features/for_you/presentation/widgets/for_you_action_runner.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <QWidget>

#include "core/widgets/brivo_sheet.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/widget_link_context.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/apps/presentation/providers/inbox_controls_provider.h"
#include "features/for_you/for_you_fixture.h"
#include "features/for_you/presentation/providers/for_you_providers.h"
#include "features/sends/presentation/providers/send_countdown.h"
#include "waiting_navigator.h"

namespace {

using Json = nlohmann::ordered_json;

// A consent page the user comes back from, the app left as it was.
class ReturningPage final : public ConsentPage {
 public:
  // Touches nothing before it returns, so the app is as unconnected afterwards as the test set it
  // up. The outcome is the same one ConnectingPage gives; what tells the two apart is the state of
  // the fake apps.
  QCoro::Task<ConsentOutcome> open(QString) override { co_return ConsentOutcome::returned; }
};

// A consent page that links one more account of the app.
class AddingPage final : public ConsentPage {
 public:
  explicit AddingPage(FakeApps& apps) : apps_(apps) {}
  QCoro::Task<ConsentOutcome> open(QString) override {
    apps_.addAccount("googlecalendar");
    co_return ConsentOutcome::returned;
  }

 private:
  FakeApps& apps_;
};

// A consent page the user comes back from with the app connected.
class ConnectingPage final : public ConsentPage {
 public:
  explicit ConnectingPage(FakeApps& apps) : apps_(apps) {}
  // Marks gmail as connected first and returns after, because the returned outcome says nothing
  // about success: that has to be read from the apps themselves.
  QCoro::Task<ConsentOutcome> open(QString) override {
    apps_.markConnected("gmail");
    co_return ConsentOutcome::returned;
  }

 private:
  FakeApps& apps_;
};

Json action(const char* id, const char* style = "primary") {
  return {{"id", id}, {"label", std::string("Do ") + id}, {"style", style}};
}

class ForYouActionRunnerTest : public ForYouServiceFixture {
 protected:
  std::shared_ptr<WaitingNavigator> navigator = std::make_shared<WaitingNavigator>();
  std::unique_ptr<QWidget> screen;
  std::shared_ptr<LinkContext> context;
  // Texts handed to the composer, in order. An empty text is an entry too, which is how a test
  // tells an empty prefill from none.
  QStringList prefilled;

  // Sets a deck of one card with two actions: go is the one the tests run, other is there to show
  // what stays when go is dropped. A test that needs another deck replaces it before begin(),
  // which waits for the deck to load.
  void SetUp() override {
    home.setDeck(Json{
        {"cards", Json::array({{{"id", "c1"},
                                {"title", "Pay the bill"},
                                {"category", "bills"},
                                {"actions", Json::array({action("go"), action("other")})}}})}});
  }

  // Starts the container with the recording navigator added to the test's own bindings, waits for
  // the deck, and only then builds the screen and the link context. card() reads a loaded value,
  // so it can't be used earlier.
  void begin(std::vector<Binding> extra = {}) {
    extra.push_back(bind(navigatorProvider, std::static_pointer_cast<Navigator>(navigator)));
    start(std::move(extra));
    container->read(forYouComposeHookProvider)->prefill =
        [this](ProviderContainer&, const QString& text) { prefilled << text; };
    kept.push_back(container->keep(forYouProvider));
    // A fatal assertion leaves only begin(), not the test that called it, so after a failed load
    // screen and context are still null.
    ASSERT_TRUE(runUntil([&] { return container->readState(forYouProvider).hasValue(); }));
    screen = std::make_unique<QWidget>();
    screen->resize(480, 800);
    // Shown because waitFor() accepts visible widgets only, and a child of a hidden window is
    // never visible.
    screen->show();
    context = std::make_shared<WidgetLinkContext>(screen.get(), *container);
  }

  // The toast is reached through a static accessor, not through the screen, so it is hidden here
  // or the next test could read it. The screen goes before the base fixture takes down its part.
  void TearDown() override {
    BrivoToast::hide();
    screen.reset();
    ForYouServiceFixture::TearDown();
  }

  // A fresh copy of the first card as the deck is now. Tests that start the same action twice or
  // lose the screen take their copies first, so a changed deck doesn't change what was tapped. The
  // deck must hold a card, as an empty one has no front.
  ForYouCard card() { return container->readState(forYouProvider).value().cards.front(); }
  // An unknown id is reported as a non-fatal failure and a default action is returned, so the test
  // goes on and its later checks are reported as well.
  ForYouAction actionOf(const QString& id) {
    for (const ForYouAction& a : card().actions)
      if (a.id == id) return a;
    ADD_FAILURE() << "no action " << id.toStdString();
    return {};
  }
  // No toast reads as an empty string, so a test that expects "" expects that nothing was said.
  QString toast() const { return BrivoToast::current() ? BrivoToast::current()->text() : ""; }
  int captured(const QString& event) const {
    int n = 0;
    for (const auto& [name, properties] : analytics->captured) n += name == event;
    return n;
  }
  // The newest shown widget of that key (a sheet that closes may linger while it goes).
  template <class T>
  T* waitFor(const QString& key) {
    T* found = nullptr;
    runUntil([&] {
      // Cleared at each poll, so a widget found earlier that has since closed or been deleted is
      // not returned. The loop has no break: the last match wins. On a timeout the result is null.
      found = nullptr;
      for (T* w : screen->window()->findChildren<T*>(key))
        if (w->isVisible() && !(BrivoSheet::of(w) && BrivoSheet::of(w)->isClosed())) found = w;
      return found != nullptr;
    });
    return found;
  }
  void clickKey(const QString& key) {
    auto* button = waitFor<QWidget>(key);
    ASSERT_NE(button, nullptr) << key.toStdString();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }
};

TEST_F(ForYouActionRunnerTest, AReadyTextGoesToTheComposerWithoutTheService) {
  home.setDeck(Json{
      {"cards",
       Json::array(
           {{{"id", "c1"},
             {"title", "Ask"},
             {"actions", Json::array({{{"id", "ask"}, {"label", "Ask"}, {"compose", ""}}})}}})}});
  begin();
  EXPECT_TRUE(call(runForYouAction(context, card(), actionOf("ask"))));
  // One empty entry, not an empty list: a compose text of "" still counts as a ready text and
  // still opens the composer.
  EXPECT_EQ(prefilled, QStringList{""});
  EXPECT_EQ(navigator->went, QStringList{"/"});
  EXPECT_EQ(service.count("POST", "/v1/foryou/c1/actions/ask"), 0);
  EXPECT_EQ(captured("for_you_action_tapped"), 1);
}

TEST_F(ForYouActionRunnerTest, ATaskHoldsTheRunUntilItsThreadClosesEvenWithTheScreenGone) {
  home.setOutcome("c1", "go", {{"kind", "task"}, {"conversationId", "conv 1"}, {"stays", true}});
  begin();
  bool done = false;
  const ForYouCard tapped = card();
  const ForYouAction go = actionOf("go");
  // The coroutine reaches done, tapped and go through the closure, so the lambda is a named local
  // that outlives the tasks it starts; a temporary would be gone after the first suspension.
  const auto run = [&]() -> QCoro::Task<> {
    EXPECT_TRUE(co_await runForYouAction(context, tapped, go));
    done = true;
  };
  QCoro::Task<> running = run();
  ASSERT_TRUE(runUntil([&] { return !navigator->pushed.isEmpty(); }));
  // The space in conv 1 is percent-encoded, so the id stays one valid path segment.
  EXPECT_EQ(navigator->pushed, QStringList{"/c/conv%201"});
  // The condition never holds, so this merely lets the event loop run for a while: a run that
  // didn't wait for the thread would finish here and fail the next check.
  runUntil([] { return false; }, 30);
  EXPECT_FALSE(done);
  navigator->pop();
  ASSERT_TRUE(runUntil([&] { return done; }));

  // The screen goes while the service answers: the thread still opens, a toast would not show.
  FakeService::Response slow = FakeService::Response::json(
      200, Json{{"kind", "task"}, {"conversationId", "conv-2"}, {"stays", true}}.dump());
  slow.hold = true;
  service.enqueue("POST", "/v1/foryou/c1/actions/go", slow);
  done = false;
  QCoro::Task<> again = run();
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/foryou/c1/actions/go") == 2; }));
  screen.reset();
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return navigator->pushed.size() == 2; }));
  EXPECT_EQ(navigator->pushed.back(), "/c/conv-2");
  navigator->pop();
  ASSERT_TRUE(runUntil([&] { return done; }));
}

struct ToastCase {
  const char* name;
  Json outcome;  // null: the card is gone (404)
  const char* toast;
};

// A said line is shown with kind dismissed as well as with no kind at all; snoozed has a text of
// its own; dismissed without a line says nothing. In the last case the expected text is the
// message of the 404 reply.
std::vector<ToastCase> toastCases() {
  return {
      {"Snoozed", {{"kind", "snoozed"}}, "Snoozed. I'll bring it back later."},
      {"Said", {{"said", "Done, paid."}}, "Done, paid."},
      {"DismissedSaysItsLine",
       {{"kind", "dismissed"}, {"said", "Gone for today."}},
       "Gone for today."},
      {"DismissedQuietly", {{"kind", "dismissed"}}, ""},
      {"Gone", nullptr, "That card is gone."},
  };
}

class ForYouOutcomeToastTest : public ForYouActionRunnerTest,
                               public ::testing::WithParamInterface<ToastCase> {};

TEST_P(ForYouOutcomeToastTest, TellsWhatHappened) {
  const ToastCase& c = GetParam();
  if (c.outcome.is_null())
    service.enqueue(
        "POST", "/v1/foryou/c1/actions/go",
        FakeService::Response::json(
            404,
            Json{{"error", {{"code", "not_found"}, {"message", "That card is gone."}}}}.dump()));
  else
    home.setOutcome("c1", "go", c.outcome);
  begin();
  // True for the 404 as well: a card that is gone counts as handled, while the 500 of the next
  // test gives false.
  EXPECT_TRUE(call(runForYouAction(context, card(), actionOf("go"))));
  EXPECT_EQ(toast(), c.toast);
}

// The case name becomes part of the test name, where GoogleTest allows no spaces or punctuation,
// so the names are plain words run together.
INSTANTIATE_TEST_SUITE_P(Outcomes, ForYouOutcomeToastTest, ::testing::ValuesIn(toastCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ForYouActionRunnerTest, AFailureIsToldAndRecordedWithItsKind) {
  service.enqueue("POST", "/v1/foryou/c1/actions/go", failure(500, "The service is down."));
  begin();
  EXPECT_FALSE(call(runForYouAction(context, card(), actionOf("go"))));
  EXPECT_EQ(toast(), "The service is down.");
  ASSERT_EQ(analytics->captured.back().first, "for_you_action_failed");
  EXPECT_EQ(analytics->captured.back().second["error"], "test");
  EXPECT_EQ(analytics->captured.back().second["action_id"], "go");
  EXPECT_EQ(captured("for_you_action_tapped"), 1);
  // The card is back in the deck.
  EXPECT_EQ(card().id, "c1");
}

TEST_F(ForYouActionRunnerTest, LinksLeaveTheAppOnlyWhenTheyMay) {
  begin();
  // All three runs return true, since a refused link is no failure to the caller. Only the https
  // link reaches the launcher, so one launch is expected from three runs.
  for (const char* link : {"javascript:alert(1)", "file:///etc/passwd", "https://example.com/x"}) {
    home.setOutcome("c1", "go", {{"kind", "open"}, {"url", link}});
    EXPECT_TRUE(call(runForYouAction(context, card(), actionOf("go"))));
  }
  ASSERT_EQ(launcher->launched.size(), 1);
  EXPECT_EQ(launcher->launched.front().toString(), "https://example.com/x");

  // An in-app For You link focuses its card again, even when the For You screen shows it.
  home.setOutcome("c1", "go", {{"kind", "open"}, {"url", "brivo://feed/c1"}});
  // A fixed clock makes the address predictable: 1'700'000'000'000 milliseconds come out as
  // 1700000000000000 microseconds in the at parameter.
  clock->setNow(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC));
  EXPECT_TRUE(call(runForYouAction(context, card(), actionOf("go"))));
  EXPECT_EQ(navigator->went.back(), "/feed?card=c1&at=1700000000000000");
}

// The outcome stays set, so each request is answered with connect again. Request 1 shows a sheet,
// its Not now sends request 2 with without set to true, that shows the second sheet, and its Not
// now sends request 3, whose connect becomes a toast with the title.
TEST_F(ForYouActionRunnerTest, NotNowRunsWithoutTheAccountAndTheThirdConnectOnlySaysItsTitle) {
  home.setOutcome(
      "c1", "go",
      {{"kind", "connect"},
       {"title", "Connect your work calendar?"},
       {"need",
        {{"accountId", "acc-2"}, {"app", "googlecalendar"}, {"appName", "Google Calendar"}}},
       {"use", Json::array({{{"accountId", "acc-1"}, {"address", "me@x.com"}}})}});
  begin();
  bool done = false;
  const ForYouCard tapped = card();
  const ForYouAction go = actionOf("go");
  const auto run = [&]() -> QCoro::Task<> {
    EXPECT_TRUE(co_await runForYouAction(context, tapped, go));
    done = true;
  };
  QCoro::Task<> running = run();
  auto* use = waitFor<QWidget>("for-you-connect-use-acc-1");
  ASSERT_NE(use, nullptr);
  clickKey("for-you-connect-not-now");
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/foryou/c1/actions/go") == 2; }));
  clickKey("for-you-connect-not-now");
  ASSERT_TRUE(runUntil([&] { return done; }));
  EXPECT_EQ(toast(), "Connect your work calendar?");
  const auto posts = service.requestsTo("POST", "/v1/foryou/c1/actions/go");
  ASSERT_EQ(posts.size(), 3u);
  EXPECT_EQ(body(posts[1]), Json({{"without", true}}));
  EXPECT_EQ(captured("for_you_action_tapped"), 1);
}

TEST_F(ForYouActionRunnerTest, UsingAnotherAccountRecordsTheFallbackAndRunsAgain) {
  // acc-1 has the calendar and acc-2, which the action needs, does not: that is the gap the
  // fallback fills.
  apps.setAccounts(Json::array({{{"id", "acc-1"}, {"apps", {"googlecalendar"}}},
                                {{"id", "acc-2"}, {"apps", Json::array()}}}));
  home.setOutcome("c1", "go",
                  {{"kind", "connect"},
                   {"title", "Which calendar?"},
                   {"need", {{"accountId", "acc-2"}, {"app", "googlecalendar"}}},
                   {"use", Json::array({{{"accountId", "acc-1"}, {"address", "me@x.com"}}})}});
  begin();
  bool done = false;
  const auto run = [&]() -> QCoro::Task<> {
    co_await runForYouAction(context, card(), actionOf("go"));
    done = true;
  };
  QCoro::Task<> running = run();
  clickKey("for-you-connect-use-acc-1");
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/foryou/c1/actions/go") == 2; }));
  EXPECT_EQ(body(service.requestsTo("POST", "/v1/accounts/acc-2/fallbacks").front()),
            Json({{"app", "googlecalendar"}, {"use", "acc-1"}}));
  // The rerun gets the same connect outcome, so a second sheet stands and the run can't end until
  // it is left.
  clickKey("for-you-connect-not-now");
  ASSERT_TRUE(runUntil([&] { return done; }));
}

TEST_F(ForYouActionRunnerTest, GmailConnectedDropsTheActionThenOffersBankAlerts) {
  apps.setApps(Json::array({{{"slug", "gmail"}, {"name", "Gmail"}, {"connected", false}}}));
  // money is off, which leaves something to offer; transactional is there to show that the later
  // PUT sends just the changed key.
  apps.setInboxControls(Json{{"transactional", true}, {"money", false}});
  home.setOutcome("c1", "go",
                  {{"kind", "open"}, {"url", "https://consent.example/x"}, {"app", "gmail"}});
  begin({bind(consentPageProvider,
              std::static_pointer_cast<ConsentPage>(std::make_shared<ConnectingPage>(apps)))});
  kept.push_back(container->keep(appsProvider));
  bool done = false;
  const auto run = [&]() -> QCoro::Task<> {
    co_await runForYouAction(context, card(), actionOf("go"));
    done = true;
  };
  QCoro::Task<> running = run();
  // The run is still suspended on this dialog, so the checks up to the click see the state in
  // between: gmail connected and told, the offer not yet answered.
  ASSERT_NE(waitFor<QWidget>("confirm-dialog"), nullptr);
  EXPECT_EQ(toast(), "Gmail is connected.");
  QStringList left;
  for (const ForYouAction& a : card().actions) left << a.id;
  EXPECT_EQ(left, QStringList{"other"});
  clickKey("dialog-confirm");
  ASSERT_TRUE(runUntil([&] { return done; }));
  ASSERT_EQ(service.count("PUT", "/v1/inbox/controls"), 1);
  EXPECT_EQ(body(service.requestsTo("PUT", "/v1/inbox/controls").front()), Json({{"money", true}}));
}

TEST_F(ForYouActionRunnerTest, AGmailConsentThatEndsNotConnectedKeepsTheActionAndOffersNothing) {
  apps.setApps(Json::array({{{"slug", "gmail"}, {"name", "Gmail"}, {"connected", false}}}));
  // money is off here too, so the missing offer is due to the missing connection and not to a
  // setting that is already on.
  apps.setInboxControls(Json{{"money", false}});
  home.setOutcome("c1", "go",
                  {{"kind", "open"}, {"url", "https://consent.example/x"}, {"app", "gmail"}});
  begin({bind(consentPageProvider,
              std::static_pointer_cast<ConsentPage>(std::make_shared<ReturningPage>()))});
  EXPECT_TRUE(call(runForYouAction(context, card(), actionOf("go"))));
  drain();
  EXPECT_EQ(toast(), "");
  EXPECT_EQ(card().actions.size(), 2);
  EXPECT_EQ(screen->window()->findChild<QWidget*>("confirm-dialog"), nullptr);
}

// A message the service sends for the card: its countdown stands on the card while it is
// followed; then the deck loads again, unless its user has gone meanwhile.
struct SendCase {
  const char* name;
  bool signsOut;
};

class ForYouSendTest : public ForYouActionRunnerTest,
                       public ::testing::WithParamInterface<SendCase> {};

TEST_P(ForYouSendTest, TheCountdownStandsOnTheCardUntilTheSendIsOver) {
  const QDateTime due = QDateTime::fromMSecsSinceEpoch(1'700'000'005'000, Qt::UTC);
  // Five seconds before the send is due: the clock reads 1'700'000'000'000 and the message goes at
  // 1'700'000'005'000.
  clock->setNow(due.addSecs(-5));
  const Json send{{"id", "s1"}, {"at", toStd(due.toString(Qt::ISODate))}, {"to", "Asha"}};
  home.setOutcome("c1", "go", {{"kind", "sending"}, {"send", send}});
  Json sent = send;
  sent["state"] = "sent";
  service.enqueue("GET", "/v1/sends/s1",
                  FakeService::Response::json(200, Json{{"send", sent}}.dump()));
  begin();
  // Awaited without moving the clock: the follow waits a second before it asks.
  EXPECT_TRUE(await(runForYouAction(context, card(), actionOf("go"))));
  // runForYouAction has returned by now: the follow goes on by itself and is not awaited by the
  // caller.
  EXPECT_TRUE(container->readState(cardSendsProvider).contains("c1"));
  if (GetParam().signsOut) {
    auth->signOutNow();
    drain();  // what the sign-out itself asks is done
  }
  // Taken after the drain, so requests caused by the sign-out are in the baseline and can't be
  // mistaken for a reload.
  const int fetched = service.count("GET", "/v1/foryou");
  // A second at a time until the follow is over (without a user it asks to its last try).
  ASSERT_TRUE(runUntil([&] {
    if (!container->readState(cardSendsProvider).contains("c1")) return true;
    clock->advance(std::chrono::seconds(1));
    return false;
  }));
  drain();
  const auto asked = [&] { return service.count("GET", "/v1/foryou") > fetched; };
  if (GetParam().signsOut) {
    // Nothing may come: the old deck's reload would follow the send's end at once.
    EXPECT_FALSE(runUntil(asked, 300));
  } else {
    ASSERT_TRUE(runUntil(asked));
  }
  EXPECT_EQ(service.count("GET", "/v1/foryou"), GetParam().signsOut ? fetched : fetched + 1);
}

INSTANTIATE_TEST_SUITE_P(Sends, ForYouSendTest,
                         ::testing::Values(SendCase{"TheDeckLoadsAgain", false},
                                           SendCase{"NobodysDeckIsNotAskedFor", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// "Connect" on the connect sheet adds another account of the app: the outcome is told, and only
// an account that was added (or was there) runs the action again.
struct ConnectAnotherCase {
  const char* name;
  int accounts = 1;         // the user's linked accounts before
  bool launches = true;     // the system browser opens
  bool addsInPage = false;  // the consent page links the account itself
  const char* toast = "";
  ToastKind kind = ToastKind::info;
  bool runsAgain = false;
};

// The limit is six: with accounts = 6 all places are taken and the seventh is refused. The other
// cases start with one account, so they get as far as the sign-in page.
std::vector<ConnectAnotherCase> connectAnotherCases() {
  return {
      {.name = "FinishesInTheBrowser",
       .toast = "Finish signing in to Google Calendar in your browser, then come back."},
      {.name = "TheSignInPageDidNotOpen",
       .launches = false,
       .toast = "Couldn't open the sign-in page for Google Calendar.",
       .kind = ToastKind::error},
      {.name = "TheSeventhAccount",
       .accounts = 6,
       .toast = "You can connect up to 6 accounts.",
       .kind = ToastKind::error},
      {.name = "AddedRunsTheActionAgain", .addsInPage = true, .runsAgain = true},
  };
}

class ForYouConnectAnotherTest : public ForYouActionRunnerTest,
                                 public ::testing::WithParamInterface<ConnectAnotherCase> {};

TEST_P(ForYouConnectAnotherTest, TellsHowItEnded) {
  const ConnectAnotherCase& c = GetParam();
  Json accounts = Json::array();
  for (int i = 1; i <= c.accounts; ++i)
    accounts.push_back({{"id", "acc-" + std::to_string(i)}, {"apps", {"googlecalendar"}}});
  apps.setAccounts(accounts);
  apps.setApps(Json::array({{{"slug", "googlecalendar"}, {"name", "Google Calendar"}}}));
  home.setOutcome(
      "c1", "go",
      {{"kind", "connect"},
       {"title", "Connect your work calendar?"},
       {"need",
        {{"accountId", "acc-1"}, {"app", "googlecalendar"}, {"appName", "Google Calendar"}}}});
  launcher->answer = c.launches;
  std::vector<Binding> extra;
  if (c.addsInPage)
    extra.push_back(bind(consentPageProvider, std::static_pointer_cast<ConsentPage>(
                                                  std::make_shared<AddingPage>(apps))));
  begin(std::move(extra));
  bool done = false;
  const ForYouCard tapped = card();
  const ForYouAction go = actionOf("go");
  const auto run = [&]() -> QCoro::Task<> {
    // True even when the browser did not open or the limit is reached: the user has been told, so
    // the tap counts as handled.
    EXPECT_TRUE(co_await runForYouAction(context, tapped, go));
    done = true;
  };
  QCoro::Task<> running = run();
  clickKey("for-you-connect");
  if (c.runsAgain) {
    // The second run meets the same outcome: its sheet is left with "Not now".
    ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/foryou/c1/actions/go") == 2; }));
    clickKey("for-you-connect-not-now");
  }
  ASSERT_TRUE(runUntil([&] { return done; }));
  if (!c.runsAgain) {
    EXPECT_EQ(service.count("POST", "/v1/foryou/c1/actions/go"), 1);
    EXPECT_EQ(toast(), c.toast);
    ASSERT_NE(BrivoToast::current(), nullptr);
    EXPECT_EQ(BrivoToast::current()->kind(), c.kind);
  }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ForYouConnectAnotherTest,
                         ::testing::ValuesIn(connectAnotherCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The calling screen goes while the service answers: nothing but a task is followed.
struct GoneCase {
  const char* name;
  Json outcome;
};

// On a live screen these lead to a toast, a sheet, a consent page, a link and a countdown. A task
// is absent because it is the one outcome that is still followed.
std::vector<GoneCase> goneCases() {
  return {
      {"Snoozed", {{"kind", "snoozed"}}},
      {"Connect", {{"kind", "connect"}, {"title", "Which calendar?"}, {"need", {{"app", "x"}}}}},
      {"Consent", {{"kind", "open"}, {"url", "https://consent.example/x"}, {"app", "gmail"}}},
      {"Link", {{"kind", "open"}, {"url", "https://example.com/x"}}},
      {"Sending", {{"kind", "sending"}, {"send", {{"id", "s1"}, {"at", "2026-03-05T10:00:00Z"}}}}},
  };
}

class ForYouScreenGoneTest : public ForYouActionRunnerTest,
                             public ::testing::WithParamInterface<GoneCase> {};

TEST_P(ForYouScreenGoneTest, LeavesTheAnswerAlone) {
  FakeService::Response answer = FakeService::Response::json(200, GetParam().outcome.dump());
  answer.hold = true;
  service.enqueue("POST", "/v1/foryou/c1/actions/go", answer);
  begin();
  bool handled = false;
  const ForYouCard tapped = card();
  const ForYouAction go = actionOf("go");
  const auto run = [&]() -> QCoro::Task<> {
    // Takes the run's result, so waiting for handled below needs the run both to end and to return
    // true. Nothing is clicked here: a run that opened a sheet and waited on it would time out.
    handled = co_await runForYouAction(context, tapped, go);
  };
  QCoro::Task<> running = run();
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/foryou/c1/actions/go") == 1; }));
  screen.reset();
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return handled; }));
  drain();
  EXPECT_EQ(toast(), "");
  EXPECT_TRUE(launcher->launched.isEmpty());
  EXPECT_TRUE(container->readState(cardSendsProvider).isEmpty());
  EXPECT_EQ(service.count("POST", "/v1/apps/gmail/connect"), 0);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ForYouScreenGoneTest, ::testing::ValuesIn(goneCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ForYouActionRunnerTest, DismissingACardTheServiceNoLongerKnowsIsSilent) {
  begin();
  // Unlike an action's 404, whose message becomes a toast, this one is swallowed: the card was to
  // leave the deck anyway, and it does.
  service.enqueue("POST", "/v1/foryou/c1/dismiss",
                  FakeService::Response::json(
                      404, Json{{"error", {{"code", "not_found"}, {"message", "Gone."}}}}.dump()));
  call(dismissForYouCard(context, card()));
  EXPECT_TRUE(container->readState(forYouProvider).value().cards.isEmpty());
  EXPECT_EQ(toast(), "");
  EXPECT_EQ(captured("for_you_card_dismissed"), 1);
}

}  // namespace
