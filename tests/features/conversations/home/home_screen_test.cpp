// The home screen over the fake service: what its body shows, the first message on its way to a
// new thread, call mode, the top bar's layout, the run card's stop and the suggestion chips.
#include <QBuffer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "core/design/app_theme.h"
#include "core/design/pills.h"
#include "core/network/capped_download.h"
#include "core/network/file_store.h"
#include "core/network/image_stores.h"
#include "core/remote_config/remote_config.h"
#include "core/utils/json.h"
#include "core/widgets/brivo_toast.h"
#include "fake_apps_routes.h"
#include "fake_home_routes.h"
#include "fake_whatsapp_routes.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/browser/data/frame_stores.h"
#include "features/browser/presentation/providers/browser_frame_provider.h"
#include "features/browser/presentation/widgets/live_task_card.h"
#include "features/calls/presentation/providers/call_mode_provider.h"
#include "features/conversations/composer/thread_composer.h"
#include "features/conversations/home/home_suggestions.h"
#include "features/conversations/home/new_chat_view.h"
#include "features/conversations/presentation/providers/home_providers.h"
#include "features/conversations/presentation/providers/new_chat_provider.h"
#include "features/conversations/screens/thread_screen_fixture.h"
#include "features/conversations/thread/thread_list_model.h"
#include "features/conversations/thread/thread_view.h"
#include "features/for_you/presentation/providers/for_you_providers.h"

namespace {

// A card of the served deck, as the service writes it.
Json servedCard(const std::string& id, Json extra = Json::object()) {
  // With no extra a card is just an id and a title: servedCard("w") has the title "Card w". The
  // kind, the expiry and the actions come from the caller.
  Json card = {{"id", id}, {"title", "Card " + id}};
  // A key in extra replaces the one set above, so a test can give its own title.
  card.update(extra);
  return card;
}

// A test fills the fakes and queues its answers first, then calls open(), or startHome() and
// showHome() when it needs its own bindings. The helpers that read the view work only after
// showHome() has made it.
class HomeScreenTest : public ScreenOverServiceFixture {
 protected:
  FakeHome home;
  FakeApps apps;
  // Null until showHome(); composer(), showFrame() and the chip helpers read through it without a
  // check.
  NewChatView* view = nullptr;

  // By default Gmail is connected: no connect chip and no welcome.
  HomeScreenTest() { listApps(true); }

  // The user's apps as the service lists them; without a list they stay loading.
  void listApps(std::optional<bool> gmailConnected) {
    // showHome() must know that the list will not arrive, or its wait for the apps would run out.
    appsHeld = !gmailConnected;
    if (gmailConnected) {
      apps.setApps(Json::array({{{"slug", "gmail"}, {"connected", *gmailConnected}}}));
      return;
    }
    // The answer is queued but held, so the request stays open and the provider keeps loading
    // until releaseHeld() lets the empty list through.
    FakeService::Response held = FakeService::Response::json(200, R"({"items":[]})");
    held.hold = true;
    service.enqueue("GET", "/v1/apps", held);
  }
  void serveDeck(Json cards, std::optional<Json> pills = std::nullopt) {
    Json deck = {{"cards", std::move(cards)}};
    // A deck without the key is not the same as one with an empty list. Without it the row
    // composes its own chips, such as "show-drafts" for a reply_drafts card; with an empty list it
    // has no served chips and composes none.
    if (pills) deck["pills"] = *pills;
    home.setDeck(std::move(deck));
  }
  // How many times the deck was fetched.
  int deckLoads() const { return service.count("GET", "/v1/foryou"); }

  // The routes are in place before the window starts, so the first requests find them. Extra
  // bindings replace providers for the whole window, which is why they come in here and not in
  // showHome().
  void startHome(std::vector<Binding> extra = {}) {
    installHomeRoutes(service, home);
    installAppsRoutes(service, apps);
    startWindow(std::move(extra));
  }
  void open() {
    startHome();
    showHome();
  }
  void showHome() {
    // The wait asks for the end of loading, not for a value. The deck and the app list must both
    // have settled, as the chips and the welcome depend on them.
    view = show(new NewChatView(*container));
    ASSERT_TRUE(runUntil([&] {
      return !container->readState(forYouProvider).isLoading() &&
             (appsHeld || !container->readState(appsProvider).isLoading());
    }));
    settleUi();
  }
  // Set by listApps(): true while the app list is held back on purpose.
  bool appsHeld = false;
  // A failed ASSERT leaves a test before its own releaseHeld(), so held answers are let go here
  // too, before the fixture is taken down.
  void TearDown() override {
    service.releaseHeld();
    ScreenOverServiceFixture::TearDown();
  }
  ThreadComposer* composer() const { return view->composer(); }
  // Sends through the real button, as a user would, and returns without waiting for the answer. A
  // failed ASSERT here ends this helper only, not the test that called it.
  void type(const QString& text) {
    composer()->field()->setPlainText(text);
    auto* send = window->findChild<QWidget*>("send-button");
    ASSERT_NE(send, nullptr);
    QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());
  }
  // The bodies of the chat requests so far, in the order they were made; chats()[1] is the second
  // attempt.
  std::vector<Json> chats() {
    std::vector<Json> out;
    for (const auto& r : service.requestsTo("POST", "/v1/chat")) out.push_back(body(r));
    return out;
  }
  void holdNextChat() {
    // While held, the first message stays in its sending state. Once released the answer is a 500,
    // which names no conversation, so no thread opens as the test ends.
    FakeService::Response held = FakeService::Response::json(500, "{}");
    held.hold = true;
    service.enqueue("POST", "/v1/chat", held);
  }
  // A chat the assistant is on, with the user's request and a frame of the browser at work.
  void addRunningChat() {
    // The status "working" is what makes home treat the chat as running. Call this before open(),
    // so that the conversation is there when home first loads.
    addConversation("c1", "working");
    // The text of this message becomes the live card's title once the thread's messages have
    // loaded.
    store.addMessage({{"id", "u1"},
                      {"conversationId", "c1"},
                      {"role", "user"},
                      {"text", "Book a table for four at Toit tonight"},
                      {"createdAt", FakeConversations::isoNow(std::chrono::seconds(-30))}});
  }
  void showFrame() {
    // The run card exists only once home has found the running chat, and its active state is read
    // below, so it is waited for first.
    ASSERT_TRUE(runUntil([&] { return view->runCard() != nullptr; }));
    BrowserFrame frame;
    frame.frameId = "f1";
    frame.url = "https://www.opentable.com/booking";
    frame.at = QDateTime::currentDateTimeUtc();  // the fake service writes real times
    // The frame is put straight into the provider for this chat, so no stream from the service is
    // needed.
    container->read(browserFrameProvider(QStringLiteral("c1")))->set(frame);
    // The card turns active in answer to the frame. Only then are the thread's messages and the
    // layout settled, so the title and the card are both ready for the checks.
    ASSERT_TRUE(runUntil([&] { return view->runCard()->active(); }));
    settle("c1");
    settleUi();
  }
  void failNextChat() {
    // Only one answer is queued: the next chat request fails, and one after it gets the usual
    // answer. The retry test depends on that.
    service.enqueue("POST", "/v1/chat",
                    FakeService::Response::json(500, R"({"error":{"message":"Down."}})"));
  }
  std::shared_ptr<CallModeNotifier> callMode() {
    // The key without a conversation id is the call mode that home follows.
    return container->read(callModeProvider(std::nullopt));
  }
};

// What happens to the first message: none is sent, its request is held open, or the service
// answers with an error.
enum class First { none, sending, failed };
// The first five fields and running set the scene; body, firstRun, rows and composerOn are what
// home must then show.
struct BodyCase {
  const char* name;
  bool callMode;
  std::optional<bool> connected;  // none: the app list is loading
  bool channelCard;
  First first;
  const char* body;
  bool firstRun;
  // Two while sending, for the message and the working row under it; one after a failure, when
  // only the message is left; none before anything is sent.
  int rows;  // of the first message's list
  // The field is locked while the message is on its way and free again after a failure, so the
  // user can write anew.
  bool composerOn;
  // Last and with a default, so the cases without a running chat can leave it out.
  bool running = false;  // a chat the assistant is browsing for
};

class HomeBodies : public HomeScreenTest, public ::testing::WithParamInterface<BodyCase> {};

// The cases together fix the order: a first message wins over call mode, call mode over a live
// task, and a live task over the idle home. The welcome needs a loaded app list with nothing
// connected and no channel card in the deck.
TEST_P(HomeBodies, ShowTheFirstCaseThatApplies) {
  const BodyCase& c = GetParam();
  // The apps, the deck and the running chat must be set before open(), as home reads them while it
  // loads. Call mode and the first message need the view and come after.
  listApps(c.connected);
  if (c.channelCard) serveDeck({servedCard("w", {{"kind", "whatsapp_connect"}})});
  if (c.running) addRunningChat();
  open();
  if (c.running) showFrame();
  if (c.callMode) callMode()->toggle();
  // The answer must be queued before type(), because the click sends the request.
  if (c.first == First::sending) holdNextChat();
  if (c.first == First::failed) failNextChat();
  if (c.first != First::none) type(QStringLiteral("Find me a dentist"));
  // A failure arrives later than the click, so it is waited for. The sending state needs no such
  // wait: its answer is held.
  if (c.first == First::failed) {
    ASSERT_TRUE(runUntil([&] {
      const auto m = container->readState(newChatProvider).message;
      return m && m->delivery == Delivery::failed;
    }));
  }
  settleUi();
  EXPECT_EQ(view->shownBody(), c.body);
  EXPECT_EQ(view->idleView()->firstRun(), c.firstRun);
  EXPECT_EQ(view->messageModel()->rowCount(), c.rows);
  EXPECT_EQ(composer()->field()->isEnabled(), c.composerOn);
  // This holds even when the body is "message": the question stays above a message sent in call
  // mode.
  EXPECT_EQ(view->callQuestion() != nullptr, c.callMode);
  service.releaseHeld();
}

// The values follow the field order of BodyCase. In the last case a chat is running and a first
// message is held: the body is "message" and not "live-task", with two rows and a locked composer.
INSTANTIATE_TEST_SUITE_P(
    Home, HomeBodies,
    ::testing::Values(BodyCase{"CallModeShowsOnlyTheQuestion", true, true, false, First::none,
                               "call", false, 0, true},
                      BodyCase{"NoAppConnectedWelcomes", false, false, false, First::none, "idle",
                               true, 0, true},
                      BodyCase{"LoadingAppsShowIdleHome", false, std::nullopt, false, First::none,
                               "idle", false, 0, true},
                      BodyCase{"AChannelCardSkipsTheWelcome", false, false, true, First::none,
                               "idle", false, 0, true},
                      BodyCase{"AConnectedAppShowsIdleHome", false, true, false, First::none,
                               "idle", false, 0, true},
                      BodyCase{"SendingShowsTheWorkingRowAndLocks", false, true, false,
                               First::sending, "message", false, 2, false},
                      BodyCase{"CallModeKeepsTheQuestionAboveTheMessage", true, true, false,
                               First::sending, "message", false, 2, false},
                      BodyCase{"FailedShowsTheMessageAlone", false, true, false, First::failed,
                               "message", false, 1, true},
                      BodyCase{"ARunningChatShowsItsLiveTask", false, true, false, First::none,
                               "live-task", false, 0, true, true},
                      BodyCase{"CallModeComesBeforeTheLiveTask", true, true, false, First::none,
                               "call", false, 0, true, true},
                      BodyCase{"AFirstMessageComesBeforeTheLiveTask", false, true, false,
                               First::sending, "message", false, 2, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HomeScreenTest, AFirstMessageOpensItsThreadSeededWithIt) {
  open();
  type(QStringLiteral("Book a table for two"));
  ASSERT_TRUE(runUntil([&] { return !navigator->gone.isEmpty(); }));
  ASSERT_EQ(chats().size(), 1u);
  EXPECT_EQ(chats()[0]["text"], "Book a table for two");
  // Drops the leading "/c/", three characters, so "/c/c7" gives "c7". The next check puts the
  // prefix back and so proves that it was there.
  const QString id = navigator->gone.last().mid(3);
  EXPECT_EQ(navigator->gone.last(), "/c/" + id);
  // The navigator only records the route here and no thread screen is built, so the seed is still
  // waiting under the new id.
  const auto seed = container->read(threadSeedsProvider)->take(id);
  ASSERT_TRUE(seed);
  EXPECT_EQ(seed->messages.at(0).text, "Book a table for two");
}

TEST_F(HomeScreenTest, RetryAfterAFailedFirstMessageOpensTheThread) {
  // Queued before the window opens, but used by the chat request alone; the retry below then
  // succeeds.
  failNextChat();
  open();
  type(QStringLiteral("Plan my week"));
  ASSERT_TRUE(runUntil([&] {
    return view->messageModel()->rowCount() == 1 &&
           view->messageModel()->rowAt(0).message.delivery == Delivery::failed;
  }));
  // Emits what the list sends when the user asks for a retry. The row's key tells which message is
  // meant.
  emit view->messageList()->retryRequested(view->messageModel()->rowAt(0).key);
  ASSERT_TRUE(runUntil([&] { return !navigator->gone.isEmpty(); }));
  ASSERT_EQ(chats().size(), 2u);
  // The retry keeps the client id of the first attempt, so both requests stand for the same
  // message and not for two.
  EXPECT_EQ(chats()[0]["clientId"], chats()[1]["clientId"]);
}

TEST_F(HomeScreenTest, CallModeChangesTheHintAndPostsACallRequest) {
  open();
  callMode()->toggle();
  settleUi();
  EXPECT_EQ(composer()->field()->placeholderText(), "Who to call and what to say…");
  // Only the words typed are shown to the user; the request carries them after a fixed opening
  // that makes them a call request.
  type(QStringLiteral("the dentist about Friday"));
  ASSERT_TRUE(runUntil([&] { return !navigator->gone.isEmpty(); }));
  EXPECT_EQ(chats().at(0)["text"], "Make a phone call for me: the dentist about Friday");
  // Home leaves call mode to the thread that opens.
  EXPECT_TRUE(callMode()->state());
}

TEST_F(HomeScreenTest, ABackAttemptInCallModeEndsCallModeInstead) {
  open();
  // Outside call mode there is nothing for back() to end, so it leaves the attempt to others and
  // returns false.
  EXPECT_FALSE(view->back());
  callMode()->toggle();
  // The key must end call mode and nothing else: the navigator has to stay where it is.
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_FALSE(callMode()->state());
  EXPECT_TRUE(navigator->gone.isEmpty());
}

TEST_F(HomeScreenTest, ADoubleStartMakesOneConversation) {
  holdNextChat();
  open();
  // Both starts run before the event loop turns and the first answer is held, so the second comes
  // while the first is still on its way.
  view->startChat(QStringLiteral("Plan my day"), QStringLiteral("p1"));
  view->startChat(QStringLiteral("Plan my day"), QStringLiteral("p1"));
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/chat") == 1; }));
  service.releaseHeld();
  // A second request could still come late, after the first has ended. Draining gives it the
  // chance to show up before the count is checked again.
  drain();
  EXPECT_EQ(service.count("POST", "/v1/chat"), 1);
}

TEST_F(HomeScreenTest, AFreshStartEmptiesTheComposer) {
  open();
  // Text that was typed but not sent, so there is a draft to lose.
  composer()->field()->setPlainText(QStringLiteral("half a thought"));
  container->read(homeFreshStartProvider)->start();
  settleUi();
  EXPECT_TRUE(composer()->field()->toPlainText().isEmpty());
}

TEST(HomeRunning, TheNewestRunningChatOnly) {
  const QDateTime t = QDateTime::fromString("2026-03-02T10:00:00Z", Qt::ISODate);
  // Builds a conversation last updated the given number of minutes after t, so a larger number is
  // a newer chat.
  const auto c = [&](QString id, ConversationKind kind, ConversationStatus status, int minutes) {
    Conversation out;
    out.id = std::move(id);
    out.kind = kind;
    out.status = status;
    out.updatedAt = t.addSecs(minutes * 60);
    return out;
  };
  using K = ConversationKind;
  using S = ConversationStatus;
  // The routine, the call and the idle chat are all newer, at minute 9, yet they are passed over
  // for their kind or status. Of the two chats left, "b" at minute 5 beats "a" at minute 1, and
  // waiting counts as running just as working does.
  EXPECT_EQ(runningOf({c("a", K::chat, S::working, 1), c("b", K::chat, S::waiting, 5),
                       c("r", K::routine, S::working, 9), c("k", K::call, S::working, 9),
                       c("i", K::chat, S::idle, 9)}),
            "b");
  // Without a running chat the answer is empty; a running routine or call does not step in.
  EXPECT_EQ(runningOf({c("r", K::routine, S::working, 1), c("k", K::call, S::waiting, 1)}),
            std::nullopt);
}

struct BarCase {
  // The widths of the bar, the wordmark and the buttons at the end, then the expected left edge of
  // the wordmark.
  int width, wordmark, end, x;
};
class TopBarLayout : public ::testing::TestWithParam<BarCase> {};

// The wordmark is centred unless the end buttons push it left, and it stops at 72. In the last
// case the centre is (300 - 100) / 2 = 100, but the room ends at 300 - 16 - 120 - 6 = 158, which
// would put it at 58, so it is raised to 72.
TEST_P(TopBarLayout, PlacesTheWordmark) {
  const BarCase& c = GetParam();
  EXPECT_EQ(HomeTopBarLayout::wordmarkX(c.width, c.wordmark, c.end), c.x);
}

INSTANTIATE_TEST_SUITE_P(Home, TopBarLayout,
                         ::testing::Values(BarCase{800, 100, 80, 350},  // wide: centred
                                           BarCase{400, 100, 0, 150},   // nothing at the end
                                           // 150 + 100 passes 400 - 16 - 150 - 6 = 228
                                           BarCase{400, 100, 150, 128},
                                           BarCase{300, 100, 120, 72}));  // never below 72

TEST_F(HomeScreenTest, AStopTheServiceRefusesClearsStoppingAndSaysSo) {
  addConversation("c1", "working");
  open();
  // The card is made by hand for this chat, without waiting for home to show one. The view is its
  // parent and deletes it.
  auto* card = new HomeRunCard(*container, QStringLiteral("c1"), view);
  // The task runs up to its first wait as soon as it is called, so stopping is already true before
  // anything is awaited. No answer is set up for the stop request, and that is the refusal.
  auto stop = card->stop();
  EXPECT_TRUE(card->stopping());
  await(std::move(stop));
  EXPECT_FALSE(card->stopping());
  EXPECT_EQ(toastText(), "Couldn't stop it. Try again.");
}

TEST_F(HomeScreenTest, TheLiveTaskCardShowsTheRunAndOpensItsThread) {
  addRunningChat();
  open();
  showFrame();
  LiveTaskCard* card = view->runCard()->card();
  ASSERT_TRUE(card->isVisible());
  EXPECT_NE(window->findChild<QWidget*>("home-live-task"), nullptr);
  EXPECT_EQ(card->titleText(), "Book a table for four at Toit tonight");
  EXPECT_EQ(card->hostText(), "opentable.com");
  // Home leaves out the request time and the closing line.
  EXPECT_EQ(card->inputs().requestedAt, std::nullopt);
  // isVisibleTo() asks whether the button is hidden within the card, whatever the window's own
  // state. No payment is waiting in this chat, so it is.
  EXPECT_EQ(card->findChild<PillButton*>("live-task-pay-now")->isVisibleTo(card), false);
  QTest::mouseClick(card->findChild<QWidget*>("live-task-open"), Qt::LeftButton);
  // The whole list is compared, so a second navigation would fail the test too.
  EXPECT_EQ(navigator->gone, QStringList{"/c/c1"});
}

TEST_F(HomeScreenTest, StopShowsStoppingUntilTheChatIsIdleThenTheIdleHome) {
  service.enqueue("POST", "/v1/conversations/c1/stop",
                  FakeService::Response::json(200, R"({"stopped":true})"));
  addRunningChat();
  open();
  showFrame();
  LiveTaskCard* card = view->runCard()->card();
  QTest::mouseClick(card->findChild<QWidget*>("live-task-stop"), Qt::LeftButton);
  // Checked right after the click, before any answer: the line changes at once.
  EXPECT_EQ(card->lineText(), "Stopping the browser…");
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/conversations/c1/stop") == 1; }));
  drain();
  // The stop took: the card says so until the chat turns idle.
  EXPECT_TRUE(view->runCard()->stopping());
  EXPECT_EQ(view->shownBody(), "live-task");
  // This changes only what the service holds. The refresh below is what brings the new status to
  // the app.
  store.update("c1", {{"status", "idle"}});
  await(container->read(threadProvider(QStringLiteral("c1")))->refresh());
  ASSERT_TRUE(runUntil([&] { return view->shownBody() == "idle"; }));
  // The card may already be gone with the idle home, so it is tested for null first; one that is
  // still there must no longer say it is stopping.
  EXPECT_FALSE(view->runCard() && view->runCard()->stopping());
}

TEST_F(HomeScreenTest, AWaitingPaymentOffersPayNowWhichOpensTheThread) {
  addRunningChat();
  // A payment card that is still pending is what brings out the button. Its total goes into the
  // label as it stands: "₹499" gives "Pay ₹499 now".
  store.addMessage({{"id", "k1"},
                    {"conversationId", "c1"},
                    {"role", "card"},
                    {"text", ""},
                    {"createdAt", FakeConversations::isoNow(std::chrono::seconds(-5))},
                    {"card",
                     {{"kind", "payment"},
                      {"status", "pending"},
                      {"title", "Pay for the table"},
                      {"payment", {{"total", "₹499"}, {"site", "Toit"}}}}}});
  open();
  showFrame();
  LiveTaskCard* card = view->runCard()->card();
  auto* pay = card->findChild<PillButton*>("live-task-pay-now");
  ASSERT_NE(pay, nullptr);
  ASSERT_TRUE(pay->isVisibleTo(card));
  EXPECT_EQ(pay->label(), "Pay ₹499 now");
  QTest::mouseClick(pay, Qt::LeftButton, {}, pay->rect().center());
  // From home the button leads to the thread, where the payment card is.
  EXPECT_EQ(navigator->gone, QStringList{"/c/c1"});
}

// The announcement's icon comes through the picture store; one that cannot be had leaves the
// sparkle.
struct IconCase {
  const char* name;
  // The icon's address as the announcement gives it.
  const char* address;
  bool drawn;
};

class HomeAnnouncementIcon : public HomeScreenTest, public ::testing::WithParamInterface<IconCase> {
 protected:
  QTemporaryDir pictures;  // a store of this test's own: nothing kept from an earlier run
  // Each address asked of the download, also those it then refuses.
  QStringList fetched;
};

TEST_P(HomeAnnouncementIcon, IsDrawnOnlyWhenItCanBeHad) {
  const IconCase& c = GetParam();
  // A real PNG made in memory, so the store has bytes that decode to a picture.
  QImage picture(8, 8, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  // Takes the place of the network. The coroutine reads its captures from the lambda, so the
  // object that holds the lambda must live as long as a download runs; this pointer keeps it until
  // the test ends.
  auto download = std::make_shared<CappedDownload>(
      [this, png](QUrl link, qint64, Clock::Duration) -> QCoro::Task<QByteArray> {
        // Noted before the refusal, so a failed download still counts as one that was asked for.
        fetched << link.toString();
        if (link.path() != QLatin1String("/a.png"))
          throw DownloadRefused(QStringLiteral("Not found."));
        co_return png;
      });
  Json announcement{{"id", "n1"},
                    {"label", "What's new"},
                    {"message", "Tell me what's new"},
                    {"iconUrl", c.address}};
  service.on("GET", "/v1/announcement", [announcement](const FakeService::Request&) {
    return FakeService::Response::json(200, Json{{"announcement", announcement}}.dump());
  });
  startHome({bind(cappedDownloadProvider, download),
             bind(imageStoreRootProvider, std::make_shared<QString>(pictures.path()))});
  showHome();
  HomeTopCircle* circle = view->topBar()->announcement();
  ASSERT_TRUE(runUntil([&] { return circle->isVisible(); }));
  // The name read aloud is the label, "What's new", followed by ", new".
  EXPECT_EQ(circle->accessibleName(), "What's new, new");
  if (c.drawn) {
    ASSERT_TRUE(runUntil([&] { return !circle->image().isNull(); }));
  } else {
    // There is no event to wait for when no picture comes, so all pending work is run before the
    // circle is checked.
    drain();
    EXPECT_TRUE(circle->image().isNull());
  }
  // Only https addresses are asked for.
  EXPECT_EQ(fetched.size(), QString(c.address).startsWith("https://") ? 1 : 0);
}

// The second and third case both end without a picture, but for different reasons: b.png is asked
// for once and refused, while the http address is never asked for.
INSTANTIATE_TEST_SUITE_P(Home, HomeAnnouncementIcon,
                         ::testing::Values(IconCase{"APictureIsDrawnInTheCircle",
                                                    "https://icons.example/a.png", true},
                                           IconCase{"AFailedDownloadLeavesTheSparkle",
                                                    "https://icons.example/b.png", false},
                                           IconCase{"APlainHttpAddressIsNotFetched",
                                                    "http://icons.example/a.png", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

class HomeChipsTest : public HomeScreenTest {
 protected:
  HomeSuggestions* row() const { return view->idleView()->suggestions(); }
  // Looks the chip up in the row as it is now and returns a copy. A missing id marks the test as
  // failed but does not stop it, and the caller goes on with an empty suggestion.
  HomeSuggestion chip(const QString& id) const {
    for (const HomeSuggestion& c : row()->chips())
      if (c.id == id) return c;
    ADD_FAILURE() << "no chip " << id.toStdString();
    return {};
  }
  void servedDrafts() {
    // No cards and one served pill, whose action opens the drafts.
    serveDeck(Json::array(), Json{{{"id", "d1"},
                                   {"kind", "drafts"},
                                   {"label", "Drafts"},
                                   {"icon", "mail"},
                                   {"action", {{"type", "open"}, {"screen", "drafts"}}}}});
  }
};

TEST_F(HomeChipsTest, ATextChipStartsAChatWithItsPill) {
  serveDeck(Json::array(), Json{{{"id", "p9"},
                                 {"label", "Plan"},
                                 {"action", {{"type", "chat"}, {"text", "Help me plan my day"}}}}});
  open();
  row()->tap(chip("p9"));
  ASSERT_TRUE(runUntil([&] { return !navigator->gone.isEmpty(); }));
  EXPECT_EQ(chats().at(0)["text"], "Help me plan my day");
  EXPECT_EQ(chats().at(0)["pillId"], "p9");
  // The tap is reported in a request of its own, which may finish after the navigation, so it gets
  // its own wait.
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/foryou/pills/p9/tap") == 1; }));
}

TEST_F(HomeChipsTest, ASecondTapWhileFetchingDoesNothingAndThePushFreesTheChip) {
  FakeService::Response held = FakeService::Response::json(200, R"({"conversationId":"c5"})");
  held.hold = true;
  service.enqueue("POST", "/v1/foryou/drafts", held);
  // The deck has no pills, so the row composes the "show-drafts" chip from this card.
  serveDeck({servedCard("r", {{"kind", "reply_drafts"}})});
  open();
  const int loads = deckLoads();
  row()->tap(chip("show-drafts"));
  // The first tap's answer is held, so the row is busy when this one comes and must ignore it.
  row()->tap(chip("show-drafts"));
  ASSERT_TRUE(
      runUntil([&] { return row()->busy() && service.count("POST", "/v1/foryou/drafts") == 1; }));
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return !navigator->pushed.isEmpty(); }));
  EXPECT_EQ(navigator->pushed, QStringList{"/c/c5"});
  EXPECT_EQ(service.count("POST", "/v1/foryou/drafts"), 1);
  // The open ends with the push, though the thread never became the open conversation here: the
  // chip works again.
  EXPECT_FALSE(row()->busy());
  // The queued answer is used up; from here the drafts route itself answers, with the same thread.
  home.setDrafts("c5");
  row()->tap(chip("show-drafts"));
  ASSERT_TRUE(runUntil([&] { return navigator->pushed.size() == 2; }));
  EXPECT_EQ(service.count("POST", "/v1/foryou/drafts"), 2);
  // The composed chip leaves the deck alone when its thread closes.
  container->read(openConversationIdProvider)->set(QStringLiteral("c5"));
  // Setting the id and clearing it again stands for the thread being opened and closed.
  container->read(openConversationIdProvider)->set(std::nullopt);
  drain();
  EXPECT_EQ(deckLoads(), loads);
}

TEST_F(HomeChipsTest, AServedDraftsPillRefreshesTheDeckOnceItsThreadCloses) {
  home.setDrafts("c5");
  servedDrafts();
  open();
  const int loads = deckLoads();
  row()->tap(chip("d1"));
  ASSERT_TRUE(runUntil([&] { return !navigator->pushed.isEmpty(); }));
  // The push alone must not fetch the deck again; only the close that follows does.
  EXPECT_EQ(deckLoads(), loads);
  container->read(openConversationIdProvider)->set(QStringLiteral("c5"));
  container->read(openConversationIdProvider)->set(std::nullopt);
  EXPECT_TRUE(runUntil([&] { return deckLoads() == loads + 1; }));
}

TEST_F(HomeChipsTest, LeavingHomeBeforeTheAnswerOpensNothing) {
  FakeService::Response held = FakeService::Response::json(200, R"({"conversationId":"c5"})");
  held.hold = true;
  service.enqueue("POST", "/v1/foryou/drafts", held);
  servedDrafts();
  open();
  row()->tap(chip("d1"));
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/foryou/drafts") == 1; }));
  // The user is on another screen before the answer is released. The answer must then free the
  // chip but push nothing.
  navigator->where = "/chats";
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return !row()->busy(); }));
  EXPECT_TRUE(navigator->pushed.isEmpty());
}

TEST_F(HomeChipsTest, NothingToOpenSaysSo) {
  servedDrafts();
  open();
  // No drafts were given to the fake home, so the answer names no thread to open.
  row()->tap(chip("d1"));
  ASSERT_TRUE(runUntil([&] { return !row()->busy(); }));
  EXPECT_EQ(toastText(), "There are no drafted replies right now.");
  EXPECT_TRUE(navigator->pushed.isEmpty());
}

TEST_F(HomeChipsTest, OnlyPillPicturePathsAreFetched) {
  // The picture is refused, so the test can see both the single request and the chip without its
  // art.
  service.on("GET", "/v1/pill-art/a.png",
             [](const auto&) { return FakeService::Response::empty(404); });
  // A picture path that names another host never reaches the row: the deck drops it.
  serveDeck(Json::array(), Json{{{"id", "good"},
                                 {"label", "Good"},
                                 {"action", {{"type", "chat"}, {"text", "a"}}},
                                 {"image", {{"url", "/v1/pill-art/a.png"}}}},
                                {{"id", "elsewhere"},
                                 {"label", "Elsewhere"},
                                 {"action", {{"type", "chat"}, {"text", "b"}}},
                                 {"image", {{"url", "@other.host/x"}}}}});
  open();
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/pill-art/a.png") == 1; }));
  drain();
  // Asked for once, though the drifting row shows the chip more than once.
  EXPECT_EQ(service.count("GET", "/v1/pill-art/a.png"), 1);
  // Goes through everything the app requested, not just pictures, to show that the foreign host is
  // in none of the paths.
  for (const auto& request : service.requests())
    EXPECT_EQ(request.path.find("other.host"), std::string::npos) << request.path;
  // A picture that could not be had leaves the icon.
  auto* chip = window->findChild<HomeSuggestionChip*>("home-suggestion-good");
  ASSERT_NE(chip, nullptr);
  EXPECT_TRUE(chip->art().isNull());
  EXPECT_EQ(container->read(pillArtCacheManagerProvider)->rules().maxFiles, 200);
  EXPECT_EQ(container->read(pillArtCacheManagerProvider)->key(), "brivo_pill_art");
}

TEST_F(HomeChipsTest, TheDiscoverPillSweepsOnTheClock) {
  open();
  auto* discover = window->findChild<DiscoverPill*>("home-suggestion-discover");
  ASSERT_NE(discover, nullptr);
  const qreal before = discover->bandPosition();
  // A quarter of a sweep puts the band at a clearly different place; a whole one could bring it
  // back to where it began.
  clock->advance(std::chrono::milliseconds(DiscoverPill::kSweep.count() / 4));
  settleUi();
  EXPECT_NE(discover->bandPosition(), before);
}

// The band is a sheen: where it rests (its middle, when animations are off) the pill is no darker
// than beside it, in either theme. The light theme's primary ink made it a grey smear.
TEST(DiscoverPillLook, TheBandLightensThePillInBothThemes) {
  for (const AppTheme& theme : {AppTheme::light(), AppTheme::dark()}) {
    QWidget host;
    // The theme is applied to the parent before the pill is made, so the pill is drawn in that
    // theme's colours.
    theme.applyTo(&host);
    auto* pill = new DiscoverPill(&host);
    pill->resize(pill->sizeHint());
    // The points compared below are right only while the band rests in the middle.
    ASSERT_EQ(pill->bandPosition(), 0.5);
    const QImage shot = pill->grab().toImage();
    // The grabbed picture is in device pixels: at a ratio of 2 the row 6 becomes 12.
    const qreal scale = shot.devicePixelRatio();
    // Above the label, clear of the border: the band's middle and a point it does not reach.
    const int y = qRound(6 * scale);
    const QColor middle = shot.pixelColor(shot.width() / 2, y);
    const QColor beside = shot.pixelColor(shot.width() / 5, y);
    // Equal lightness passes; only a band darker than the pill beside it fails.
    EXPECT_GE(middle.lightnessF(), beside.lightnessF())
        << (theme.brightness == Brightness::dark ? "dark " : "light ")
        << middle.name().toStdString() << " over " << beside.name().toStdString();
  }
}

// Remote switches the test sets and announces.
class SwitchedConfig final : public RemoteConfig {
 public:
  QMap<QString, bool> values;
  // A switch the test has not set reads as off.
  bool flag(const QString& key) const override { return values.value(key, false); }
  void set(const QString& key, bool on) {
    // The value is stored before the signal goes out, so a listener that reads the flag at once
    // gets the new one.
    values[key] = on;
    emit updated({key});
  }
};

TEST_F(HomeChipsTest, TheDiscoverSwitchIsFollowedWhileHomeIsShown) {
  auto config = std::make_shared<SwitchedConfig>();
  // Written without a signal, as nothing listens before the window starts.
  config->values[QString::fromLatin1(kDiscoverButtonEnabled)] = false;
  serveDeck(Json::array(), Json::array());  // served and empty: no chips at all
  startHome({bind(remoteConfigProvider, std::static_pointer_cast<RemoteConfig>(config))});
  showHome();
  // Looked up afresh at each call: the pill is made and removed as the switch turns, so a kept
  // pointer could outlive it.
  const auto pill = [&] { return window->findChild<DiscoverPill*>("home-suggestion-discover"); };
  EXPECT_EQ(pill(), nullptr);
  EXPECT_FALSE(row()->isVisible());

  config->set(QString::fromLatin1(kDiscoverButtonEnabled), true);
  settleUi();
  ASSERT_NE(pill(), nullptr);
  EXPECT_TRUE(row()->isVisible());
  EXPECT_TRUE(pill()->isVisible());

  config->set(QString::fromLatin1(kDiscoverButtonEnabled), false);
  settleUi();
  // Switched off, the pill is taken out of the window and not just hidden, and the empty row hides
  // with it.
  EXPECT_EQ(pill(), nullptr);
  EXPECT_FALSE(row()->isVisible());
}

// The row reads the time again every 30 s: a served pill (or the card behind it) that expires
// meanwhile leaves at the next reading, and one that expires after it stays.
struct ExpiryCase {
  const char* name;
  // Counted from the clock's time at the start of the test.
  int pillExpiresIn;  // seconds from the start; 0 for none
  int cardExpiresIn;  // the same for the card the pill's action runs
  int advance;        // seconds the clock moves
  bool shown;
};

class HomeChipExpiry : public HomeChipsTest, public ::testing::WithParamInterface<ExpiryCase> {};

TEST_P(HomeChipExpiry, FollowsTheClock) {
  const ExpiryCase& c = GetParam();
  const QDateTime start = clock->now();
  const auto at = [&](int seconds) {
    // Zero means no expiry at all, so a case cannot ask for one at the very start.
    return seconds ? std::optional(start.addSecs(seconds)) : std::nullopt;
  };
  // The pill below names this card and its "send" action, so it depends on the card still being
  // valid.
  Json card = servedCard(
      "k", {{"kind", "reply_drafts"}, {"actions", {{{"id", "send"}, {"label", "Send"}}}}});
  Json pill = {{"id", "p1"},
               {"label", "Send the reply"},
               {"action", {{"type", "card"}, {"cardId", "k"}, {"action", "send"}}}};
  // Without an expiry the key is left out altogether, for the card and for the pill alike.
  if (const auto expires = at(c.cardExpiresIn)) card["expiresAt"] = iso(*expires).toStdString();
  if (const auto expires = at(c.pillExpiresIn)) pill["expiresAt"] = iso(*expires).toStdString();
  serveDeck({card}, Json{pill});
  open();
  // The chip must be there to begin with, or its absence later would prove nothing.
  ASSERT_EQ(row()->chips().size(), 1);
  clock->advance(std::chrono::seconds(c.advance));
  settleUi();
  EXPECT_EQ(row()->chips().size(), c.shown ? 1 : 0);
  if (!c.shown) {
    EXPECT_EQ(window->findChild<QWidget*>("home-suggestion-p1"), nullptr);
  }
}

// A pill that expires at 10 s is still shown at 29 s, since the row has not read the time again,
// and is gone at 30 s. At that reading an expiry of 30 counts as past and one of 31 does not. A
// card that expires at 45 s takes its pill with it by the reading at 60 s.
INSTANTIATE_TEST_SUITE_P(
    Home, HomeChipExpiry,
    ::testing::Values(ExpiryCase{"NotBeforeTheNextReading", 10, 0, 29, true},
                      ExpiryCase{"GoneAtTheNextReading", 10, 0, 30, false},
                      ExpiryCase{"AnExpiryAtTheReadingCountsAsPast", 30, 0, 30, false},
                      ExpiryCase{"AnExpiryAfterTheReadingStays", 31, 0, 30, true},
                      ExpiryCase{"AnExpiredCardTakesItsPill", 0, 45, 60, false},
                      ExpiryCase{"WithoutExpiryItStays", 0, 0, 90, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HomeChipsTest, TheWelcomeAndTheChipsFollowTheApps) {
  // Replaces the connected Gmail that the constructor listed.
  listApps(false);
  open();
  ASSERT_TRUE(runUntil([&] { return view->idleView()->firstRun(); }));
  ASSERT_TRUE(row()->chips().contains(chip("connect-gmail")));
  // The app is changed in the provider alone, with no new request, so the welcome and the chips
  // must be following the provider.
  container->read(appsProvider)->upsert({.slug = "gmail", .connected = true});
  settleUi();
  EXPECT_FALSE(view->idleView()->firstRun());
  for (const HomeSuggestion& c : row()->chips()) EXPECT_NE(c.id, "connect-gmail");
}

// The WhatsApp chips come from the linked WhatsApp, read only once the apps say it is connected.
class HomeWhatsAppChips : public HomeChipsTest {
 protected:
  FakeWhatsApp whatsApp;

  // These numbers and the thread id come back in the chip labels and in the route checked below.
  HomeWhatsAppChips() {
    whatsApp.setStage(FakeWhatsApp::Stage::connected);
    whatsApp.unread = 3;
    whatsApp.newUnread = 2;
    whatsApp.catchUp = "c-wa";
    installWhatsAppRoutes(service, whatsApp);
  }
  // Unlike chip(), a missing id is a normal answer here, so a test can ask whether a chip is
  // shown.
  std::optional<HomeSuggestion> shownChip(const QString& id) const {
    for (const HomeSuggestion& c : row()->chips())
      if (c.id == id) return c;
    return std::nullopt;
  }
  int linkReads() const { return service.count("GET", "/v1/me/whatsapp/link"); }
};

TEST_F(HomeWhatsAppChips, FollowTheLinkOnceWhatsAppIsConnectedAndTheCatchUpReadsItAgain) {
  serveDeck(Json::array());
  open();
  drain();
  EXPECT_FALSE(shownChip("whatsapp-unread"));
  EXPECT_FALSE(shownChip("whatsapp-edit-chats"));
  // WhatsApp is linked on the service all along, but the app list does not name it yet, so the
  // link must not have been read.
  EXPECT_EQ(linkReads(), 0);

  container->read(appsProvider)->upsert({.slug = "whatsapp", .connected = true});
  ASSERT_TRUE(runUntil([&] {
    // The row is settled inside the wait, because the link's answer must first reach it before the
    // chip can appear.
    settleUi();
    return shownChip("whatsapp-unread").has_value();
  }));
  EXPECT_EQ(shownChip("whatsapp-unread")->label, "3 unread on WhatsApp");
  ASSERT_TRUE(shownChip("whatsapp-edit-chats"));
  EXPECT_EQ(shownChip("whatsapp-edit-chats")->label, "Edit chats · 2 new");
  EXPECT_EQ(shownChip("whatsapp-edit-chats")->route, "/apps/whatsapp/chats");

  // Taken before the tap, as the link has already been read for the chips and only the further
  // read is of interest.
  const int reads = linkReads();
  row()->tap(chip("whatsapp-unread"));
  ASSERT_TRUE(runUntil([&] { return !navigator->pushed.isEmpty(); }));
  EXPECT_EQ(navigator->pushed, QStringList{"/c/c-wa"});
  EXPECT_EQ(service.count("POST", "/v1/me/whatsapp/link/catchup"), 1);
  // The catch-up changes what is unread, so the link is read once more after it.
  EXPECT_TRUE(runUntil([&] { return linkReads() == reads + 1; }));
}

}  // namespace
