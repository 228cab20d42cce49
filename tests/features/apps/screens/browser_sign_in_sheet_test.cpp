// The browser sign-in sheet and the manage sheet over the fake service: the sheet draws the app's
// sign-in step by step and only calls its operations; what is typed goes with the sheet.
#include "features/apps/sign_in/browser_sign_in_sheet.h"

#include <QLineEdit>
#include <QTest>

#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/navigation/app_routes.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/brivo_toast.h"
#include "fake_settings_routes.h"
#include "fake_task_routes.h"
#include "features/apps/presentation/widgets/sign_in_parts.h"
#include "features/apps/sign_in/browser_app_manage.h"
#include "features/conversations/screens/thread_screen_fixture.h"
#include "features/settings/presentation/providers/me_provider.h"
#include "features/settings/presentation/providers/settings_lists.h"
#include "snapshot.h"

namespace {

// Drives the browser sign-in sheet in a test window: open() starts it as a detached coroutine
// whose answer lands in `result`, taps and key presses reach widgets looked up by object name, and
// signInStage() moves the fake task on. The sheet follows that task on the fake clock, so a stage
// change shows after waitFor() has moved the clock, while a direct reply needs runUntil() alone.
// `result` stays empty until the sheet has closed, which is how the tests tell an open sheet from
// one closed with false. The routes have to be installed before SetUp() starts the window.
class BrowserSignInSheetTest : public ScreenOverServiceFixture {
 protected:
  FakeTasks tasks;
  std::shared_ptr<FakeSettings> settings;
  // Empty while the sheet is up, then true or false once showBrowserSignIn has returned. It keeps
  // an earlier answer until reset, so a test that opens the sheet twice clears it in between.
  std::optional<bool> result;
  // The signed-in user's record as the service answers it (set before the window starts).
  std::string me = R"({"id":"u1","email":"asha@gmail.com","provider":"google.com"})";

  BrowserSignInSheetTest() {
    settings = installSettingsRoutes(service);
    tasks.postMessage = [this](FakeTasks::Json message) { store.addMessage(std::move(message)); };
    tasks.signedIn = [this](const std::string& host) { settings->addSession(host); };
    installTaskRoutes(service, tasks);
    // The handler reads `me` when a request comes in, not when it is installed, so a derived
    // constructor can still change the record before SetUp() runs.
    service.on("GET", "/v1/me", [this](const FakeService::Request&) {
      return FakeService::Response::json(200, me);
    });
  }

  void SetUp() override {
    startWindow();
    // An empty widget is enough of a screen here, since the sheet is opened over the window
    // itself.
    show(new QWidget);
  }

  void open(const QString& id) {
    using namespace std::chrono_literals;
    const BrowserApp app = *browserAppById(id);
    // The lambda captures nothing on purpose: the coroutine runs on after open() returns, when
    // captures would have gone with the lambda object. Parameters are copied into the coroutine's
    // frame, and `out` points at a fixture member that outlives this call.
    auto run = [](QWidget* window, ProviderContainer* c, BrowserApp app,
                  std::optional<bool>* out) -> QCoro::Task<> {
      *out = co_await showBrowserSignIn(window, *c, app);
    };
    detach(run(window.get(), container.get(), app, &result), "test sheet");
    clock->advance(400ms);
    settleUi();
    // A failed ASSERT leaves open() but not the test that called it, so the lines after open()
    // still run.
    ASSERT_NE(sheet(), nullptr);
  }
  BrowserSignInSheet* sheet() const {
    settleUi();
    return window->findChild<BrowserSignInSheet*>();
  }
  // Gives null both when no sheet is up and when the sheet has no child of that name and type, so
  // a null check alone does not prove the sheet is there. The pointer is good until the next
  // redraw; look the widget up again after anything that may draw the sheet anew.
  template <class W = QWidget>
  W* find(const char* key) const {
    settleUi();
    auto* s = sheet();
    return s ? s->findChild<W*>(QString::fromLatin1(key)) : nullptr;
  }
  QLineEdit* field(const char* key) const { return find<QLineEdit>(key); }
  void tap(const char* key) {
    auto* button = find(key);
    ASSERT_NE(button, nullptr) << key;
    // A disabled widget ignores the click, so without this check the test would fail later, at
    // some wait, instead of naming the button here.
    ASSERT_TRUE(button->isEnabled()) << key;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }
  BrowserSignIn state(const QString& id) { return container->readState(browserSignInProvider(id)); }
  // Tries the condition before each clock move, so time goes no further than needed. Twelve moves
  // of 500 ms give at most 6 s of fake time, and the check after the loop lets the twelfth move
  // take effect.
  bool waitFor(const std::function<bool()>& done) {
    using namespace std::chrono_literals;
    for (int i = 0; i < 12; ++i) {
      if (runUntil(done, 300)) return true;
      clock->advance(500ms);
    }
    return runUntil(done, 300);
  }
  void shoot(const QString& name) {
    using namespace std::chrono_literals;
    ::shootBothThemes(*window, name, [this] {
      // The pictures move the fake clock too, so a followed task may report and the sheet may
      // redraw while they are taken.
      clock->advance(400ms);
      settleUi();
    });
  }
};

TEST_F(BrowserSignInSheetTest, GoogleAsksForTheEmailOnlyFilledFromAGoogleAccount) {
  open("google");
  // Google's own sheet offers neither a phone number nor another account or a password to sign in
  // with; the email field is the one way left.
  EXPECT_EQ(field("sign-in-phone"), nullptr);
  EXPECT_EQ(find("sign-in-google"), nullptr);
  EXPECT_EQ(find("sign-in-apple"), nullptr);
  EXPECT_EQ(find("sign-in-password-way"), nullptr);
  // The address comes from the user's record, which arrives after the sheet is drawn, so the text
  // has to be waited for.
  ASSERT_TRUE(runUntil([&] { return field("sign-in-email")->text() == "asha@gmail.com"; }));
  EXPECT_TRUE(find("sign-in-continue")->isEnabled());
  // Without the ending after "gmail" the address no longer counts as complete, and the button
  // follows the text at once.
  field("sign-in-email")->setText("asha@gmail");
  EXPECT_FALSE(find("sign-in-continue")->isEnabled());
}

TEST_F(BrowserSignInSheetTest,
       OpeningTheSheetFetchesTheRecordAgainWhileEveryoneKeepsTheOneThereIs) {
  // Replies of its own (the window's service reads `me` on its own thread meanwhile).
  const std::string record = R"({"id":"u1","email":"asha@gmail.com","ui":{"multiAccount":true}})";
  // The multiAccount flag marks this reply: `me` has no "ui" part, so seeing the flag proves that
  // the queued record was the one read.
  service.enqueue("GET", "/v1/me", FakeService::Response::json(200, record));
  container->invalidate(meProvider);
  // Held to the end of the test, so the provider keeps a listener and its value while the sheet
  // comes up.
  const Subscription watching = container->keep(meProvider);
  ASSERT_TRUE(runUntil([&] {
    const auto state = container->readState(meProvider);
    return state.hasValue() && state.value().multiAccount;
  }));
  // Starting the window may already have asked for the record, so the count is compared with this
  // one and not with a fixed number.
  const int asked = service.count("GET", "/v1/me");
  FakeService::Response later = FakeService::Response::json(200, record);
  // A held reply stays unanswered until releaseHeld(), which leaves the refetch pending while the
  // old value is checked.
  later.hold = true;
  service.enqueue("GET", "/v1/me", later);
  open("swiggy");
  // Exactly one more request: the one that opening the sheet makes.
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/me") == asked + 1; }));
  // While it comes, the user is still the one read before.
  ASSERT_TRUE(container->readState(meProvider).hasValue());
  EXPECT_TRUE(container->readState(meProvider).value().multiAccount);
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return !container->readState(meProvider).isLoading(); }));
  // The second reply carries the flag as well, so the value is the same before, during and after
  // the refetch.
  EXPECT_TRUE(container->readState(meProvider).value().multiAccount);
}

TEST_F(BrowserSignInSheetTest, APhoneNumberStartsTheTaskAndEachNewCardClearsTheCode) {
  using namespace std::chrono_literals;
  open("swiggy");
  // Looked up at each use: the user's record coming in draws the sheet again (what is typed
  // stays), and a field held from before would be gone.
  ASSERT_NE(field("sign-in-phone"), nullptr);
  EXPECT_NE(find("sign-in-google"), nullptr);
  // Nine digits, one short of a full number, keep the button off. The next text has a country code
  // and a space, and goes out below as the bare ten digits 9876543210.
  field("sign-in-phone")->setText("98765 4321");
  EXPECT_FALSE(find("sign-in-continue")->isEnabled());
  field("sign-in-phone")->setText("+91 98765 43210");
  shoot("browser-sign-in-start");
  ASSERT_NE(field("sign-in-phone"), nullptr);
  // Return in the field submits like the button; this test never taps Continue.
  QTest::keyClick(field("sign-in-phone"), Qt::Key_Return);
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/tasks") == 1; }));
  EXPECT_EQ(Json::parse(service.requestsTo("POST", "/v1/tasks")[0].body)["details"],
            Json({{"Mobile number", "9876543210"}}));
  ASSERT_TRUE(runUntil([&] { return find("sign-in-working") != nullptr; }));

  tasks.signInStage(tasks.latestSignIn(), "code", {{"cardId", "q1"}});
  ASSERT_TRUE(waitFor([&] { return field("sign-in-code") != nullptr; }));
  // The label shows the last four digits of the number typed: 9876543210 becomes •••• 3210.
  EXPECT_EQ(find<StyledText>("sign-in-code-label")->text(), "Enter the code sent to •••• 3210");
  // The number keyboard lets only digits in.
  QTest::keyClicks(field("sign-in-code"), "48a2 913");
  EXPECT_EQ(field("sign-in-code")->text(), "482913");
  shoot("browser-sign-in-code");
  // The same card reported again keeps what is typed; a new one empties it.
  clock->advance(2s);
  settleUi();
  EXPECT_EQ(field("sign-in-code")->text(), "482913");
  tasks.signInStage(tasks.latestSignIn(), "code", {{"cardId", "q2"}});
  // Waits on the state and not on the field, because a code field is already there for q1 and
  // would satisfy the wait too early.
  ASSERT_TRUE(waitFor([&] { return state("swiggy").cardId == "q2"; }));
  EXPECT_EQ(field("sign-in-code")->text(), "");

  // While the answer is on its way the button says so and the stop link is gone.
  FakeService::Response held = FakeService::Response::json(
      200, R"({"message":{"id":"q2","role":"card","text":"","card":{"kind":"question"}}})");
  // Held so that the busy state lasts long enough to be looked at; an immediate reply could end it
  // before the checks.
  held.hold = true;
  service.enqueue("POST", "/v1/cards/q2", held);
  QTest::keyClicks(field("sign-in-code"), "1234");
  tap("sign-in-verify");
  ASSERT_TRUE(runUntil([&] { return state("swiggy").busy; }));
  auto* verify = find<PillButton>("sign-in-verify");
  EXPECT_EQ(verify->label(), "Sending…");
  EXPECT_FALSE(verify->isEnabled());
  EXPECT_EQ(find("sign-in-stop"), nullptr);
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return !state("swiggy").busy; }));

  tasks.signInStage(tasks.latestSignIn(), "done");
  ASSERT_TRUE(waitFor([&] { return find("sign-in-done") != nullptr; }));
  EXPECT_EQ(find<StyledText>("sign-in-connected")->text(), "Swiggy is connected");
  shoot("browser-sign-in-done");
  // Tests that the optional is empty, not that the answer is false: a finished sign-in leaves the
  // sheet up until its button is tapped.
  EXPECT_FALSE(result);
  tap("sign-in-done");
  clock->advance(400ms);
  ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
  EXPECT_TRUE(*result);
}

TEST_F(BrowserSignInSheetTest, StopConnectingClosesWithFalseAndAFailedSignInOpensAfresh) {
  using namespace std::chrono_literals;
  open("zepto");
  field("sign-in-phone")->setText("9876543210");
  tap("sign-in-continue");
  ASSERT_TRUE(runUntil([&] { return find("sign-in-stop") != nullptr; }));
  tap("sign-in-stop");
  clock->advance(400ms);
  // Having a value comes first: it shows that the sheet closed, and the next line reads which
  // answer it closed with.
  ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
  EXPECT_FALSE(*result);
  // Stopping also puts the app's sign-in state back to its beginning, which lives in the provider
  // and outlasts the sheet.
  EXPECT_EQ(state("zepto").step, SignInStep::start);

  // A sign-in that failed shows its failure, and the next opening starts afresh.
  call(container->read(browserSignInProvider("zepto"))
           ->start(SignInMethod::phone, SignInStart{.phone = "9876543210"}));
  // The failure comes in while no sheet is up, so the state is already `failed` when the next one
  // opens.
  tasks.signInStage(tasks.latestSignIn(), "failed", {{"outcome", "stuck"}});
  ASSERT_TRUE(waitFor([&] { return state("zepto").step == SignInStep::failed; }));
  // The first sheet left false here; cleared so that the second opening starts with no answer.
  result.reset();
  open("zepto");
  // Opening over a failed state brings the first form back, without the earlier error.
  EXPECT_NE(field("sign-in-phone"), nullptr);
  EXPECT_EQ(find("sign-in-error"), nullptr);
}

TEST_F(BrowserSignInSheetTest, ThePageOpensOverTheSheetAndWhatHappenedOpensTheThreadInstead) {
  using namespace std::chrono_literals;
  open("blinkit");
  field("sign-in-phone")->setText("9876543210");
  tap("sign-in-continue");
  ASSERT_TRUE(runUntil([&] { return state("blinkit").conversationId.has_value(); }));
  // Copied now, since the expected routes are still built from it after the sheet has closed.
  const QString conversation = *state("blinkit").conversationId;
  tap("sign-in-see-page");
  settleUi();
  // The page is pushed on top and the sheet stays beneath it with no answer given, so the sign-in
  // can go on when the user returns.
  EXPECT_EQ(navigator->pushed, QStringList{AppRoutes::browser(conversation)});
  EXPECT_NE(sheet(), nullptr);
  EXPECT_FALSE(result);

  tasks.signInStage(tasks.latestSignIn(), "failed", {{"outcome", "blocked"}});
  ASSERT_TRUE(waitFor([&] { return find("sign-in-what-happened") != nullptr; }));
  tap("sign-in-what-happened");
  clock->advance(400ms);
  ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
  EXPECT_FALSE(*result);
  // The list holds both pushes in order: the browser page from before, then the thread. This
  // second button closes the sheet with false as well as navigating.
  EXPECT_EQ(navigator->pushed,
            QStringList({AppRoutes::browser(conversation), AppRoutes::thread(conversation)}));
  EXPECT_EQ(sheet(), nullptr);
}

TEST_F(BrowserSignInSheetTest, AQuestionOtherThanACodeOpensTheBrowserOverTheSheetOrTheChatInstead) {
  using namespace std::chrono_literals;
  open("zomato");
  field("sign-in-phone")->setText("9876543210");
  tap("sign-in-continue");
  ASSERT_TRUE(runUntil([&] { return state("zomato").conversationId.has_value(); }));
  const QString conversation = *state("zomato").conversationId;
  // The stage carries question text and no card id, and the sheet then shows neither an approve
  // button nor a code field.
  tasks.signInStage(tasks.latestSignIn(), "question",
                    {{"question", "Which address is this account on?"}});
  ASSERT_TRUE(waitFor([&] { return find("sign-in-answer-in-chat") != nullptr; }));
  EXPECT_EQ(find<StyledText>("sign-in-question")->text(), "Which address is this account on?");
  EXPECT_EQ(find("sign-in-approve"), nullptr);
  EXPECT_EQ(field("sign-in-code"), nullptr);

  tap("sign-in-open-browser");
  settleUi();
  EXPECT_EQ(navigator->pushed, QStringList{AppRoutes::browser(conversation)});
  EXPECT_NE(sheet(), nullptr);
  // Unlike the browser button above, this one closes the sheet before the chat takes over, so
  // `result` becomes false.
  tap("sign-in-answer-in-chat");
  clock->advance(400ms);
  ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
  EXPECT_FALSE(*result);
  EXPECT_EQ(navigator->pushed,
            QStringList({AppRoutes::browser(conversation), AppRoutes::thread(conversation)}));
  // Closing the sheet does not stop the sign-in.
  EXPECT_EQ(state("zomato").step, SignInStep::needsYou);
}

// The user may keep a password for Swiggy in the vault, and one is kept there.
class PasswordSignInSheetTest : public BrowserSignInSheetTest {
 protected:
  // Runs after the base constructor has installed the routes and before SetUp() starts the window,
  // so the first record fetched is already this one.
  PasswordSignInSheetTest() {
    me = R"({"id":"u1","email":"asha@example.com",
             "ui":{"signInChoice":true,"passwordSites":["https://www.swiggy.com/login"]}})";
    settings->addPassword("swiggy.com", "asha.k@example.com");
  }
  // `start` counts the task requests from zero. at() throws when that request was never sent, and
  // a request without a login gives a null Json, which differs from any object expected.
  Json login(size_t start) const {
    return Json::parse(service.requestsTo("POST", "/v1/tasks").at(start).body)
        .value("login", Json());
  }
};

TEST_F(PasswordSignInSheetTest, TheVaultWayUsesTheSavedLoginOrTheOneTypedAndOutlivesARestart) {
  open("swiggy");
  // The password way depends on the user's record, so it appears once that has been read and not
  // with the first drawing.
  ASSERT_TRUE(runUntil([&] { return find("sign-in-password-way") != nullptr; }));
  tap("sign-in-password-way");
  ASSERT_TRUE(runUntil([&] { return find("sign-in-use-saved") != nullptr; }));
  EXPECT_EQ(find<StyledText>("sign-in-saved-account")->text(),
            "a•••@example.com · from Brivo Vault, secured by 1Password");
  tap("sign-in-use-saved");
  ASSERT_TRUE(runUntil([&] { return state("swiggy").conversationId.has_value(); }));
  // The request carries the flag alone; neither the account nor a password passes through the app
  // for a saved login.
  EXPECT_EQ(login(0), Json({{"useSaved", true}}));

  // Tried again after a failure, the sign-in comes back to the password form.
  tasks.signInStage(tasks.latestSignIn(), "failed");
  ASSERT_TRUE(waitFor([&] { return find("sign-in-retry") != nullptr; }));
  tap("sign-in-retry");
  ASSERT_TRUE(runUntil([&] { return field("sign-in-password") != nullptr; }));
  EXPECT_FALSE(find("sign-in-with-password")->isEnabled());
  // Both values are typed with spaces around them. The account is sent trimmed, while the password
  // goes out exactly as typed, since a space may belong to it.
  QTest::keyClicks(field("sign-in-account"), " asha.k@example.com ");
  QTest::keyClicks(field("sign-in-password"), " open sesame ");
  tap("sign-in-with-password");
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/tasks") == 2; }));
  EXPECT_EQ(
      login(1),
      Json({{"username", "asha.k@example.com"}, {"password", " open sesame "}, {"save", true}}));
  // The password was sent once: the form it comes back to holds none.
  ASSERT_TRUE(runUntil([&] { return state("swiggy").conversationId.has_value(); }));
  tasks.signInStage(tasks.latestSignIn(), "failed");
  ASSERT_TRUE(waitFor([&] { return find("sign-in-retry") != nullptr; }));
  tap("sign-in-retry");
  ASSERT_TRUE(runUntil([&] { return field("sign-in-password") != nullptr; }));
  EXPECT_EQ(field("sign-in-password")->text(), "");
}

TEST_F(BrowserSignInSheetTest, ThePartsDrawAlike) {
  // A badge without its logo draws the initial at its share of the side.
  BrowserApp airIndia = *browserAppById("air_india");
  // The share depends on the app: 26 × 0.3 = 7.8 for Air India, and 26 × 0.36 = 9.36 for Google.
  EXPECT_DOUBLE_EQ(BrowserAppBadge::initialSize(airIndia, 26), 7.8);
  EXPECT_DOUBLE_EQ(BrowserAppBadge::initialSize(*browserAppById("google"), 26), 9.36);
  EXPECT_TRUE(BrowserAppBadge(airIndia, 26).showsLogo());
  // The logo is found by the app's id, so an unknown id is enough to fall back to the initial.
  airIndia.id = "no_logo";
  EXPECT_FALSE(BrowserAppBadge(airIndia, 26).showsLogo());
  // A number field filters; a phone field does not.
  SignInField number("n", "Code", SignInKeyboard::number, false, false);
  number.lineEdit()->insert("12-34");
  EXPECT_EQ(number.text(), "1234");
  SignInField phoneField("p", "Mobile number", SignInKeyboard::phone, false, false);
  phoneField.lineEdit()->insert("+91 98");
  EXPECT_EQ(phoneField.text(), "+91 98");
  SignInField hidden("h", "Password", SignInKeyboard::visiblePassword, true, false);
  EXPECT_EQ(hidden.lineEdit()->echoMode(), QLineEdit::Password);
}

TEST_F(BrowserSignInSheetTest,
       TheManageSheetShowsTheConnectionAndADisconnectClosedMeanwhileSaysNothing) {
  using namespace std::chrono_literals;
  settings->addSession("www.swiggy.com", "local", "2026-12-13T10:00:00Z");
  const SavedSession session = SavedSession::fromJson(settings->list("sessions")[0]);
  // Two layers: the outer optional says whether the sheet's coroutine has returned, the inner one
  // whether the user chose anything. Closing without a choice gives a filled outer and an empty
  // inner.
  std::optional<std::optional<ManageChoice>> choice;
  auto run = [](QWidget* window, ProviderContainer* c, SavedSession session,
                std::optional<std::optional<ManageChoice>>* out) -> QCoro::Task<> {
    *out = co_await showBrowserAppManage(window, *c, *browserAppById("swiggy"), session);
  };
  detach(run(window.get(), container.get(), session, &choice), "test manage");
  clock->advance(400ms);
  settleUi();
  auto* manage = window->findChild<BrowserAppManageSheet*>();
  ASSERT_NE(manage, nullptr);
  EXPECT_EQ(manage->findChild<StyledText*>("browser-app-fact-signed-in-value")->text(),
            "Sun, Dec 13");
  ::shootBothThemes(*window, "browser-app-manage", [this] {
    clock->advance(400ms);
    settleUi();
  });

  FakeService::Response held =
      FakeService::Response::json(500, R"({"error":{"message":"Try later."}})");
  // The failing reply is held so that the sheet can be closed while the disconnect is still under
  // way.
  held.hold = true;
  service.enqueue("DELETE", "/v1/browser/sessions/" + session.id.toStdString(), held);
  auto* disconnect = manage->findChild<QWidget*>("browser-app-disconnect");
  QTest::mouseClick(disconnect, Qt::LeftButton, {}, disconnect->rect().center());
  ASSERT_TRUE(runUntil([&] { return manage->busy(); }));
  EXPECT_FALSE(disconnect->isEnabled());
  // Order matters: the sheet is dismissed and the clock moved on before the reply is released, so
  // the error arrives when there is no sheet left to show it.
  BrivoSheet::of(manage)->dismiss();
  clock->advance(400ms);
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return choice.has_value(); }));
  // Lets the late reply be handled to its end; without this the empty toast below could simply
  // mean that it had not arrived yet.
  drain();
  settleUi();
  // Reads the inner optional: the sheet returned, and with no choice made.
  EXPECT_FALSE(*choice);
  EXPECT_EQ(toastText(), "");
}

}  // namespace
