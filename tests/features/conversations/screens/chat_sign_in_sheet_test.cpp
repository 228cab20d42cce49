// The in-chat sign-in sheet over the thread screen and the fake service: it opens once per
// question and only with the thread on top, answers the question with what is typed, holds a
// number typed early until the assistant asks for it, and closes 1600 ms after the last answer.
#include "features/conversations/presentation/widgets/chat_sign_in_sheet.h"

#include <QLineEdit>
#include <QTest>

#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/widgets/brivo_sheet.h"
#include "fake_settings_routes.h"
#include "fake_task_routes.h"
#include "features/apps/presentation/providers/apps_gateway.h"
#include "features/browser/presentation/providers/browser_frame_provider.h"
#include "features/conversations/presentation/providers/chat_sign_in_flow.h"
#include "features/conversations/presentation/screens/thread_screen.h"
#include "features/settings/presentation/providers/me_provider.h"
#include "features/settings/presentation/providers/saved_sign_in_source.h"
#include "features/settings/presentation/providers/settings_lists.h"
#include "features/tasks/presentation/providers/browser_task_provider.h"
#include "gallery_images.h"
#include "snapshot.h"
#include "thread_screen_fixture.h"

namespace {

// Answers straight from its two fields. An empty optional in saved means that the sign-ins aren't
// known, while an empty list means they are known and there are none; the tests of the early sheet
// set the latter.
class FakeSignInSource final : public BrowserSignInSource {
 public:
  QList<BrowserApp> apps;
  std::optional<QList<SavedSignIn>> saved;
  QList<BrowserApp> browserApps() const override { return apps; }
  std::optional<QList<SavedSignIn>> savedSignIns() const override { return saved; }
};

// Each test opens a thread with open(), then gives it a reason to show the sheet: a pending
// question followed by a page change, or a running task on a site to be signed in to first. The
// sheet is looked up in the window each time, since it comes and goes by itself.
class ChatSignInSheetTest : public ScreenOverServiceFixture {
 protected:
  FakeTasks tasks;
  std::shared_ptr<FakeSignInSource> source = std::make_shared<FakeSignInSource>();
  ThreadPane* pane = nullptr;

  ChatSignInSheetTest() {
    installTaskRoutes(service, tasks);
    source->apps = {BrowserApp{.id = "zomato",
                               .name = "Zomato",
                               .host = "zomato.com",
                               .methods = {SignInMethod::phone, SignInMethod::google},
                               .connectFirst = true}};
  }

  // With `real`, the saved sign-ins and the account record come from the fake service, as
  // start-up wires them.
  void open(const std::string& conversation, const std::vector<Json>& cards = {},
            bool real = false) {
    // The conversation and its cards are stored before the window starts, so the thread finds the
    // question in its first load.
    addConversation(conversation, "waiting");
    for (const Json& m : cards) store.addMessage(m);
    // With `real` the fake source is left out altogether and its fields have no effect.
    startWindow({real ? savedSignInSourceBinding()
                      : bind(browserSignInSourceProvider,
                             std::static_pointer_cast<BrowserSignInSource>(source))});
    // The sheet looks at the route on top, so the navigator must already name this thread when the
    // screen appears.
    navigator->where = QString::fromStdString("/c/" + conversation);
    auto* screen =
        showInShell(new ThreadScreen(*container, QString::fromStdString(conversation)), false);
    pane = screen->pane();
    settle(QString::fromStdString(conversation));
    settleUi();
  }

  // A pending question as the service stores it. The task id is made from the conversation, "sq2"
  // giving "t-sq2", which matches the tasks that the tests add. `secret` is set for codes and
  // passwords and left off for phone numbers.
  static Json question(const std::string& id, const std::string& conversation,
                       const std::string& title, bool secret) {
    return Json{{"id", id},
                {"conversationId", conversation},
                {"role", "card"},
                {"text", ""},
                {"createdAt", FakeConversations::isoNow()},
                {"card",
                 {{"kind", "question"},
                  {"status", "pending"},
                  {"taskId", "t-" + conversation},
                  {"secret", secret},
                  {"title", title}}}};
  }

  // A new address in the live browser makes the thread check again whether a sheet is due. The
  // tests pass a different url each time, so that every call is a real change.
  void showPage(const std::string& conversation, const QString& url) {
    BrowserFrame frame;
    frame.url = url;
    container->read(browserFrameProvider(QString::fromStdString(conversation)))->set(frame);
    settleUi();
    settleUi();
  }

  ChatSignInSheet* sheet() const { return window->findChild<ChatSignInSheet*>(); }
  // Redrawn parts go at the next turn of the event loop: let them go before looking.
  QLineEdit* field() const {
    settleUi();
    return sheet() ? sheet()->findChild<QLineEdit*>("chat-sign-in-field") : nullptr;
  }
  // The field is looked up anew for each use because a redraw replaces it. setText() overwrites
  // what was there, so a second try needs no clearing.
  void sendTyped(const QString& text) {
    ASSERT_NE(field(), nullptr);
    field()->setText(text);
    auto* send = sheet()->findChild<QWidget*>("chat-sign-in-send");
    ASSERT_NE(send, nullptr);
    QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());
  }
  // Empty when there is no sheet or when the sheet shows no note, so a comparison simply fails
  // instead of reading through null.
  QString note() const {
    settleUi();
    auto* text = sheet() ? sheet()->findChild<StyledText*>("sign-in-note-text") : nullptr;
    return text ? text->text() : QString();
  }
};

TEST_F(ChatSignInSheetTest, ACodeQuestionOpensOneSheetThatAnswersItAndClosesAfter1600Ms) {
  open("sq1", {question("sq1-code", "sq1", "Enter the OTP sent to your phone", true)});
  // Pushed over by the live browser: no sheet yet.
  navigator->where = "/c/sq1/browser";
  showPage("sq1", "https://www.zomato.com/login");
  EXPECT_EQ(sheet(), nullptr);

  // Back on the thread with the same question still pending: the check that was passed over before
  // isn't lost, it succeeds with the next page change.
  navigator->where = "/c/sq1";
  showPage("sq1", "https://www.zomato.com/login?step=2");
  ASSERT_NE(sheet(), nullptr);
  sendTyped("482190");
  ASSERT_TRUE(runUntil([&] { return sheet() && sheet()->flow()->done(); }));
  settleUi();
  const auto answers = service.requestsTo("POST", "/v1/cards/sq1-code");
  ASSERT_EQ(answers.size(), 1u);
  // The whole body is compared, so a field sent in addition would fail here too.
  EXPECT_EQ(Json::parse(answers[0].body), (Json{{"choice", "answer"}, {"answer", "482190"}}));
  EXPECT_EQ(note(), "Sent. Brivo is signing in to Zomato and carrying on.");

  // One millisecond short of the delay the sheet must still be there; the next one closes it,
  // which pins the time from both sides.
  clock->advance(std::chrono::milliseconds(1599));
  settleUi();
  EXPECT_NE(sheet(), nullptr);
  clock->advance(std::chrono::milliseconds(1));
  settleUi();
  // A closed sheet may stay in the window for a moment before it is deleted, so either state will
  // do.
  EXPECT_TRUE(sheet() == nullptr || BrivoSheet::of(sheet())->isClosed());

  // The same question never opens a second sheet.
  showPage("sq1", "https://www.zomato.com/login?step=3");
  EXPECT_EQ(sheet(), nullptr);
}

TEST_F(ChatSignInSheetTest, AnEarlyNumberIsHeldAsTenDigitsAndAnswersThePhoneQuestion) {
  // No saved sign-in for the site, and that is known for certain: the early sheet is due.
  source->saved = QList<SavedSignIn>{};
  const Json task{{"id", "t-sq2"},
                  {"conversationId", "sq2"},
                  {"status", "running"},
                  {"startUrl", "https://www.zomato.com/"},
                  {"steps", 1}};
  // The task goes to both sides: the fake service needs it to answer its sign-in route, and the
  // provider gets it as a live update, which is what makes the sheet appear.
  tasks.addTask(task);
  open("sq2");
  container->read(browserTaskProvider("sq2"))
      ->applyUpdated(TaskUpdated::fromData(Json{{"task", task}}));
  settleUi();
  settleUi();
  ASSERT_NE(sheet(), nullptr);
  // Early means opened for the task alone, with no question in the thread yet.
  EXPECT_TRUE(sheet()->early());
  EXPECT_NE(sheet()->findChild<QWidget*>("sign-in-google"), nullptr);

  // Five digits aren't a number: the sheet shows its error and sends nothing, which is why the
  // first sign-in request read below is already the good one.
  sendTyped("98765");
  settleUi();
  EXPECT_EQ(sheet()->flow()->error(), QString::fromUtf8(ChatSignInFlow::kBadNumber));

  sendTyped("+91 98765 43210");
  ASSERT_TRUE(runUntil([&] { return sheet()->flow()->method().has_value(); }));
  EXPECT_EQ(note(), QString::fromUtf8("Waiting for the code Zomato sends…"));
  const auto signIn = service.requestsTo("POST", "/v1/tasks/t-sq2/sign-in");
  // "+91 98765 43210" loses its spaces and country code, leaving the ten digits 9876543210. That
  // form goes to the task and is held for the question.
  EXPECT_EQ(Json::parse(signIn[0].body), (Json{{"method", "phone"}, {"phone", "9876543210"}}));

  // The assistant asks for the number: the held one answers, and the sheet waits for the code.
  const Json phone = question("sq2-phone", "sq2", "What is your mobile number?", false);
  // Stored as well as delivered: the event tells the open thread about the question, and the store
  // has it for any later load.
  store.addMessage(phone);
  liveEvents->deliver(AppEvent::fromJson(
      Json{{"seq", 1}, {"type", "message.updated"}, {"conversationId", "sq2"}, {"data", phone}}));
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/cards/sq2-phone") == 1; }));
  // Answering the phone question doesn't end the flow as a code would; the sheet stays open and
  // moves on to the code.
  ASSERT_TRUE(runUntil([&] { return sheet() && sheet()->flow()->codeAsked(); }));
  EXPECT_EQ(Json::parse(service.requestsTo("POST", "/v1/cards/sq2-phone")[0].body),
            (Json{{"choice", "answer"}, {"answer", "9876543210"}}));
}

// The sheet of a password question that keeps the password and asks for the account, in both
// themes.
TEST_F(ChatSignInSheetTest, Gallery) {
  Json password = question("sq3-password", "sq3", "Your Zomato password", true);
  // These two additions to the card make the sheet ask for the account next to the password and
  // offer to keep it for the site.
  password["card"]["askUsername"] = true;
  password["card"]["saveOffer"] = Json{{"site", "zomato.com"}};
  open("sq3", {password});
  showPage("sq3", "https://www.zomato.com/login");
  ASSERT_NE(sheet(), nullptr);
  QImage shots[2];
  // The same open sheet is drawn twice, so the second picture also shows that a change of theme
  // reaches parts already built.
  for (int i = 0; i < 2; ++i) {
    const AppTheme theme = i == 0 ? AppTheme::light() : AppTheme::dark();
    theme.applyTo(window.get());
    clock->advance(std::chrono::milliseconds(400));
    settleUi();
    settleLayouts();
    shots[i] = window->grab().toImage();
    // More than 2 % of the picture has to stand out from the background, so a blank grab fails
    // here and not just in the comparison.
    EXPECT_GT(inkShare(shots[i], theme.palette->background, 2), 0.02);
  }
  // Set, the variable gives the start of a path where both themes are saved side by side for a
  // look by eye; unset, nothing is written. The snapshots are compared either way.
  const QByteArray out = qgetenv("BRIVO_GALLERY_PNG");
  if (!out.isEmpty())
    sideBySide(shots[0], shots[1]).save(QString::fromLocal8Bit(out) + "-chat-sign-in.png");
  expectThemedSnapshots(shots, QStringLiteral("chat-sign-in"));
}

// The number and the question cross on the way: the question arrives after the number was sent but
// before the service has accepted it.
TEST_F(ChatSignInSheetTest, APhoneQuestionThatComesWhileTheNumberIsOnItsWayIsStillAnswered) {
  source->saved = QList<SavedSignIn>{};
  const Json task{{"id", "t-sq4"},
                  {"conversationId", "sq4"},
                  {"status", "running"},
                  {"startUrl", "https://www.zomato.com/"},
                  {"steps", 1}};
  tasks.addTask(task);
  open("sq4");
  container->read(browserTaskProvider("sq4"))
      ->applyUpdated(TaskUpdated::fromData(Json{{"task", task}}));
  settleUi();
  settleUi();
  ASSERT_NE(sheet(), nullptr);
  FakeService::Response held = FakeService::Response::empty(204);
  // Holding the reply keeps the number on its way until releaseHeld(), so the order of events is
  // fixed and not left to timing.
  held.hold = true;
  service.enqueue("POST", "/v1/tasks/t-sq4/sign-in", held);
  // A leading zero is dropped just like a country code: eleven digits typed, 9876543210 sent.
  sendTyped("09876543210");
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/tasks/t-sq4/sign-in") == 1; }));

  const Json phone = question("sq4-phone", "sq4", "Your mobile number, please", false);
  store.addMessage(phone);
  liveEvents->deliver(AppEvent::fromJson(
      Json{{"seq", 1}, {"type", "message.updated"}, {"conversationId", "sq4"}, {"data", phone}}));
  settleUi();
  // Not answered yet, since the service hasn't taken the number. Once the reply is released the
  // waiting question must get its answer without another event.
  EXPECT_EQ(service.count("POST", "/v1/cards/sq4-phone"), 0);
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/cards/sq4-phone") == 1; }));
  EXPECT_EQ(Json::parse(service.requestsTo("POST", "/v1/cards/sq4-phone")[0].body),
            (Json{{"choice", "answer"}, {"answer", "9876543210"}}));
}

// The account record and the saved sign-ins as the service has them: a running task on a site
// that must be signed in to first waits for the record, opens its early sheet once the record
// comes, and never opens a second one for the same task whatever changes after.
class ChatSignInSourceTest : public ChatSignInSheetTest {
 protected:
  // The service belongs to the base class and exists by now, so the routes can go in while the
  // members are being set up, ahead of the constructor body.
  std::shared_ptr<FakeSettings> settings = installSettingsRoutes(service);
  // With no phone ending the account has no known number, so the early sheet has to ask for one.
  static constexpr auto kMe =
      R"({"id":"u1","email":"ada@example.com","name":"Ada","createdAt":"2025-11-02T10:00:00Z",)"
      R"("phoneEnding":null,"access":{"state":"active"}})";

  ChatSignInSourceTest() {
    service.on("GET", "/v1/me",
               [](const FakeService::Request&) { return FakeService::Response::json(200, kMe); });
  }

  // The early-sheet setup of the tests above, but with the record and saved sign-ins loaded from
  // the service, so each can arrive late or change during a test.
  void startTask(const std::string& conversation) {
    const Json task{{"id", "t-" + conversation},
                    {"conversationId", conversation},
                    {"status", "running"},
                    {"startUrl", "https://www.zomato.com/"},
                    {"steps", 1}};
    tasks.addTask(task);
    open(conversation, {}, true);
    container->read(browserTaskProvider(QString::fromStdString(conversation)))
        ->applyUpdated(TaskUpdated::fromData(Json{{"task", task}}));
    settleUi();
    settleUi();
  }
  // A dismissed sheet can still be a child of the window while it goes, and sheet() would return
  // it; only those not yet closed are counted.
  int sheetsOpen() const {
    int open = 0;
    for (ChatSignInSheet* s : window->findChildren<ChatSignInSheet*>())
      open += BrivoSheet::of(s) && !BrivoSheet::of(s)->isClosed() ? 1 : 0;
    return open;
  }
};

TEST_F(ChatSignInSourceTest, TheAccountRecordArrivingOpensTheEarlySheetOnceForTheTask) {
  FakeService::Response late = FakeService::Response::json(200, kMe);
  late.hold = true;
  // Queued before the window starts, so the very first request for the record is the one held
  // back.
  service.enqueue("GET", "/v1/me", late);
  startTask("ss1");
  // The request has to be out before the missing sheet means anything: it shows waiting, not a
  // check that hasn't run.
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/me") == 1; }));
  settleUi();
  EXPECT_EQ(sheet(), nullptr);  // the known number may change what is asked: wait for it

  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return sheet() != nullptr; }));
  EXPECT_TRUE(sheet()->early());
  EXPECT_EQ(sheet()->findChild<StyledText*>("sign-in-title")->text(), "Connect to Zomato");

  // Closed by hand; the saved sign-ins change (another site) and the check runs again: no sheet
  // opens a second time for this task.
  BrivoSheet::of(sheet())->dismiss();
  settleUi();
  settings->addSession("uber.com");
  detach(container->read(savedSessionsProvider)->refresh(), "test refresh");
  // The first load is one request and the refresh makes the second. Without this wait, finding no
  // sheet could just mean that the change hasn't arrived.
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/browser/sessions") >= 2; }));
  settleUi();
  settleUi();
  EXPECT_EQ(sheetsOpen(), 0);
}

TEST_F(ChatSignInSourceTest, ASavedSignInForTheSiteKeepsTheSheetAwayUntilItIsRemoved) {
  // Saved before the task starts, so the first list the app loads already has the site.
  settings->addSession("zomato.com");
  startTask("ss2");
  // With both answers in, a missing sheet is a decision based on the saved sign-in; before that it
  // could still be waiting for the record.
  ASSERT_TRUE(runUntil([&] {
    return container->readState(savedSessionsProvider).hasValue() &&
           container->readState(meProvider).hasValue();
  }));
  settleUi();
  EXPECT_EQ(sheet(), nullptr);

  const auto saved = container->readState(savedSessionsProvider);
  const QString id = saved.valueOrNull()->first().id;
  // Removed through the provider, as the app does it. The task is still running and hasn't had a
  // sheet yet, so the changed list alone must open one, and no more than one.
  detach(container->read(savedSessionsProvider)->remove(id), "test remove");
  ASSERT_TRUE(runUntil([&] { return sheet() != nullptr; }));
  EXPECT_EQ(sheetsOpen(), 1);
}

}  // namespace
