// The home screen over the fake service: what its body shows, the first message on its way to a
// new thread, call mode, the top bar's layout, the run card's stop and the suggestion chips.
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "core/widgets/brivo_toast.h"
#include "fake_home_routes.h"
#include "features/apps/presentation/providers/apps_gateway.h"
#include "features/browser/data/frame_stores.h"
#include "features/calls/presentation/providers/call_mode_provider.h"
#include "features/conversations/presentation/providers/home_providers.h"
#include "features/conversations/presentation/providers/new_chat_provider.h"
#include "features/conversations/presentation/widgets/home_suggestions.h"
#include "features/conversations/presentation/widgets/new_chat_view.h"
#include "features/conversations/presentation/widgets/thread_composer.h"
#include "features/conversations/presentation/widgets/thread_list_model.h"
#include "features/conversations/presentation/widgets/thread_view.h"
#include "features/for_you/presentation/providers/for_you_home.h"
#include "thread_screen_fixture.h"

namespace {

class ListedApps final : public AppsGateway {
 public:
  // Starts as nullopt, which stands for a list that is still loading. A test that needs apps sets
  // it before open().
  std::optional<QList<ConnectedApp>> list;
  std::optional<QList<ConnectedApp>> apps() const override { return list; }
};

// A deck the test sets, and the refreshes it was asked for.
class SetDeck final : public ForYouHome {
 public:
  int refreshes = 0;
  void set(ForYouHomeState state) { setState(std::move(state)); }
  // Only counts the call and leaves the deck as it was, so tests can tell whether a refresh was
  // asked for without the chips changing under them.
  QCoro::Task<> refresh() override {
    ++refreshes;
    co_return;
  }
};

class HomeScreenTest : public ScreenOverServiceFixture {
 protected:
  // The fixture keeps its own pointers to the gateway and the deck, so a test can set them up
  // before open() and read the deck's refresh count afterwards.
  std::shared_ptr<ListedApps> apps = std::make_shared<ListedApps>();
  std::shared_ptr<SetDeck> deck = std::make_shared<SetDeck>();
  FakeHome home;
  NewChatView* view = nullptr;

  // Routes and bindings are in place before the view is built, so its first reads already meet the
  // fakes. The view is made without waiting for any state, unlike a helper that settles first.
  void open() {
    installHomeRoutes(service, home);
    startWindow({bind(appsGatewayProvider, std::static_pointer_cast<AppsGateway>(apps)),
                 bind(forYouProvider, std::static_pointer_cast<ForYouHome>(deck))});
    view = show(new NewChatView(*container));
  }
  ThreadComposer* composer() const { return view->composer(); }
  // Sends the way a user does, with text in the field and a click on the button, so a locked
  // composer or a missing button is felt by the test.
  void type(const QString& text) {
    composer()->field()->setPlainText(text);
    auto* send = window->findChild<QWidget*>("send-button");
    ASSERT_NE(send, nullptr);
    QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());
  }
  // The bodies of the chat requests received so far, read anew on each call, so a test waits for
  // the request before indexing into them.
  std::vector<Json> chats() {
    std::vector<Json> out;
    for (const auto& r : service.requestsTo("POST", "/v1/chat")) out.push_back(body(r));
    return out;
  }
  // Must be called before the message is sent, since it prepares the answer to the next POST. The
  // request then stays open until the test calls releaseHeld().
  void holdNextChat() {
    FakeService::Response held = FakeService::Response::json(500, "{}");
    held.hold = true;
    service.enqueue("POST", "/v1/chat", held);
  }
  void failNextChat() {
    service.enqueue("POST", "/v1/chat",
                    FakeService::Response::json(500, R"({"error":{"message":"Down."}})"));
  }
  std::shared_ptr<CallModeNotifier> callMode() {
    return container->read(callModeProvider(std::nullopt));
  }
};

// What happens to the first message in a case: none is typed, its request is held open, or its
// request is answered with a 500.
enum class First { none, sending, failed };
struct BodyCase {
  const char* name;
  bool callMode;
  std::optional<bool> connected;  // none: the app list is loading
  bool channelCard;
  First first;
  const char* body;
  bool firstRun;
  int rows;  // of the first message's list
  bool composerOn;
};

// WithParamInterface adds the parameter to a fixture that already derives from ::testing::Test.
// TestWithParam would bring in a second Test base.
class HomeBodies : public HomeScreenTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(HomeBodies, ShowTheFirstCaseThatApplies) {
  const BodyCase& c = GetParam();
  // A case without a value leaves the list at nullopt, so loading and "listed but not connected"
  // stay two separate inputs.
  if (c.connected) apps->list = QList<ConnectedApp>{{.slug = "gmail", .connected = *c.connected}};
  if (c.channelCard)
    deck->set({.deck = ForYouDeck{.cards = {{.id = "w", .kind = "whatsapp_connect"}}}});
  open();
  if (c.callMode) callMode()->toggle();
  // The answer is queued before the message is typed, because the send click makes the request
  // that takes it.
  if (c.first == First::sending) holdNextChat();
  if (c.first == First::failed) failNextChat();
  if (c.first != First::none) type(QStringLiteral("Find me a dentist"));
  // Only the failed cases wait here, for the delivery to turn to failed. The sending cases must be
  // looked at while their request is still open.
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
  // The question is checked against call mode alone and not against the body, because it stays
  // above a message that is being sent.
  EXPECT_EQ(view->callQuestion() != nullptr, c.callMode);
  service.releaseHeld();
}

// The welcome needs an app list that has loaded without a connected app and a deck without the
// channel card; loading apps or that card give the plain idle home. A message being sent makes two
// rows, the message and the working row, and locks the composer. After a failure only the message
// is left, and the composer is on again.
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
                               "message", false, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HomeScreenTest, AFirstMessageOpensItsThreadSeededWithIt) {
  open();
  type(QStringLiteral("Book a table for two"));
  ASSERT_TRUE(runUntil([&] { return !navigator->gone.isEmpty(); }));
  ASSERT_EQ(chats().size(), 1u);
  EXPECT_EQ(chats()[0]["text"], "Book a table for two");
  // mid(3) drops the three characters of "/c/", so "/c/abc" gives "abc". The next line puts the
  // prefix back and compares, which proves that the path really began with it.
  const QString id = navigator->gone.last().mid(3);
  EXPECT_EQ(navigator->gone.last(), "/c/" + id);
  // The seed is looked up under the id from the path, so this also checks that it was stored for
  // the thread that was opened.
  const auto seed = container->read(threadSeedsProvider)->take(id);
  ASSERT_TRUE(seed);
  EXPECT_EQ(seed->messages.at(0).text, "Book a table for two");
}

TEST_F(HomeScreenTest, RetryAfterAFailedFirstMessageOpensTheThread) {
  failNextChat();
  open();
  type(QStringLiteral("Plan my week"));
  ASSERT_TRUE(runUntil([&] {
    return view->messageModel()->rowCount() == 1 &&
           view->messageModel()->rowAt(0).message.delivery == Delivery::failed;
  }));
  // The list's signal is emitted directly with the row's key, so the test covers the handling of a
  // retry and not the place of its button.
  emit view->messageList()->retryRequested(view->messageModel()->rowAt(0).key);
  ASSERT_TRUE(runUntil([&] { return !navigator->gone.isEmpty(); }));
  ASSERT_EQ(chats().size(), 2u);
  // Both attempts carry the same clientId, so the second request names the same message and not a
  // new one.
  EXPECT_EQ(chats()[0]["clientId"], chats()[1]["clientId"]);
}

TEST_F(HomeScreenTest, CallModeChangesTheHintAndPostsACallRequest) {
  open();
  callMode()->toggle();
  settleUi();
  EXPECT_EQ(composer()->field()->placeholderText(), "Who to call and what to say…");
  type(QStringLiteral("the dentist about Friday"));
  ASSERT_TRUE(runUntil([&] { return !navigator->gone.isEmpty(); }));
  // The typed text is sent behind a fixed sentence, so the request reads as a call request though
  // the field held only "the dentist about Friday".
  EXPECT_EQ(chats().at(0)["text"], "Make a phone call for me: the dentist about Friday");
  // Home leaves call mode to the thread that opens.
  EXPECT_TRUE(callMode()->state());
}

TEST_F(HomeScreenTest, ABackAttemptInCallModeEndsCallModeInstead) {
  open();
  // Outside call mode back() has nothing to end and answers false. In call mode the Escape key
  // ends the mode and the navigator is not asked to go anywhere.
  EXPECT_FALSE(view->back());
  callMode()->toggle();
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_FALSE(callMode()->state());
  EXPECT_TRUE(navigator->gone.isEmpty());
}

TEST_F(HomeScreenTest, ADoubleStartMakesOneConversation) {
  holdNextChat();
  open();
  // The second start comes while the first request is held and nothing has answered it, the moment
  // at which a repeat could make another conversation.
  view->startChat(QStringLiteral("Plan my day"), QStringLiteral("p1"));
  view->startChat(QStringLiteral("Plan my day"), QStringLiteral("p1"));
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/chat") == 1; }));
  service.releaseHeld();
  // The count is taken again after the answer and a drain, so a second start that was merely put
  // off until the first had finished would show as well.
  drain();
  EXPECT_EQ(service.count("POST", "/v1/chat"), 1);
}

TEST_F(HomeScreenTest, AFreshStartEmptiesTheComposer) {
  open();
  composer()->field()->setPlainText(QStringLiteral("half a thought"));
  // The start comes through the provider and not from the view, so the view has to be listening
  // for it to empty the field.
  container->read(homeFreshStartProvider)->start();
  settleUi();
  EXPECT_TRUE(composer()->field()->toPlainText().isEmpty());
}

TEST(HomeRunning, TheNewestRunningChatOnly) {
  const QDateTime t = QDateTime::fromString("2026-03-02T10:00:00Z", Qt::ISODate);
  // Builds a conversation with only the fields that matter here; minutes count from t, so a larger
  // number is a newer conversation.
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
  // b wins because waiting counts as running and minute 5 is newer than a's minute 1. The three at
  // minute 9 are newer still but drop out: r is a routine, k is a call and i is idle.
  EXPECT_EQ(runningOf({c("a", K::chat, S::working, 1), c("b", K::chat, S::waiting, 5),
                       c("r", K::routine, S::working, 9), c("k", K::call, S::working, 9),
                       c("i", K::chat, S::idle, 9)}),
            "b");
  EXPECT_EQ(runningOf({c("r", K::routine, S::working, 1), c("k", K::call, S::waiting, 1)}),
            std::nullopt);
}

// The widths of the bar, the wordmark and what stands at the end of the bar, followed by the
// expected left edge of the wordmark.
struct BarCase {
  int width, wordmark, end, x;
};
class TopBarLayout : public ::testing::TestWithParam<BarCase> {};

TEST_P(TopBarLayout, PlacesTheWordmark) {
  const BarCase& c = GetParam();
  EXPECT_EQ(HomeTopBarLayout::wordmarkX(c.width, c.wordmark, c.end), c.x);
}

// Centring gives (800 - 100) / 2 = 350, and 150 for a bar of 400. When the wordmark's right edge
// would pass the limit it moves left: 228 - 100 = 128. In the last case the limit is 300 - 16 -
// 120 - 6 = 158, which would put the wordmark at 58, so the lower bound of 72 applies.
INSTANTIATE_TEST_SUITE_P(Home, TopBarLayout,
                         ::testing::Values(BarCase{800, 100, 80, 350},  // wide: centred
                                           BarCase{400, 100, 0, 150},   // nothing at the end
                                           // 150 + 100 passes 400 - 16 - 150 - 6 = 228
                                           BarCase{400, 100, 150, 128},
                                           BarCase{300, 100, 120, 72}));  // never below 72

TEST_F(HomeScreenTest, AStopTheServiceRefusesClearsStoppingAndSaysSo) {
  addConversation("c1", "working");
  open();
  auto* card = new HomeRunCard(*container, QStringLiteral("c1"), view);
  // The task is kept and awaited later, so the first check sees the card while the stop is under
  // way and the second sees it once the refusal has come back.
  auto stop = card->stop();
  EXPECT_TRUE(card->stopping());
  await(std::move(stop));
  EXPECT_FALSE(card->stopping());
  EXPECT_EQ(toastText(), "Couldn't stop it. Try again.");
}

// ---------------------------------------------------------------------------------------------

class HomeChipsTest : public HomeScreenTest {
 protected:
  HomeSuggestions* row() const { return view->idleView()->suggestions(); }
  // Looks the chip up by id among those the row holds now. A missing id is recorded as a failure
  // and an empty chip returned, since an ASSERT cannot be used in a function that returns a value.
  HomeSuggestion chip(const QString& id) const {
    for (const HomeSuggestion& c : row()->chips())
      if (c.id == id) return c;
    ADD_FAILURE() << "no chip " << id.toStdString();
    return {};
  }
  // A drafts pill that comes with the deck, in contrast to the show-drafts chip that the row
  // composes from a reply_drafts card. It has to be set before open() for the chip to be there.
  void servedDrafts() {
    HomePill drafts{.id = "d1",
                    .kind = "drafts",
                    .label = "Drafts",
                    .icon = "mail",
                    .action = HomePillOpen{"drafts"}};
    deck->set({.deck = ForYouDeck{.pills = QList<HomePill>{drafts}}});
  }
};

TEST_F(HomeChipsTest, ATextChipStartsAChatWithItsPill) {
  HomePill plan{.id = "p9", .label = "Plan", .action = HomePillChat{"Help me plan my day"}};
  deck->set({.deck = ForYouDeck{.pills = QList<HomePill>{plan}}});
  open();
  row()->tap(chip("p9"));
  ASSERT_TRUE(runUntil([&] { return !navigator->gone.isEmpty(); }));
  EXPECT_EQ(chats().at(0)["text"], "Help me plan my day");
  // The pill's id travels with the chat request, and the tap is also reported in a request of its
  // own. That report is waited for separately, as it may arrive after the thread has opened.
  EXPECT_EQ(chats().at(0)["pillId"], "p9");
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/foryou/pills/p9/tap") == 1; }));
}

TEST_F(HomeChipsTest, ASecondTapWhileFetchingDoesNothing) {
  FakeService::Response held = FakeService::Response::json(200, R"({"conversationId":"c5"})");
  held.hold = true;
  service.enqueue("POST", "/v1/foryou/drafts", held);
  // The deck has a card and no pills here, so the chip tapped below is the one the row makes
  // itself, under the id show-drafts.
  deck->set({.deck = ForYouDeck{.cards = {{.id = "r", .kind = "reply_drafts"}}}});
  open();
  row()->tap(chip("show-drafts"));
  // The first request is still held, so the row is busy and this tap must not send another. The
  // count is checked again after the release, when a late request would show up.
  row()->tap(chip("show-drafts"));
  ASSERT_TRUE(
      runUntil([&] { return row()->busy() && service.count("POST", "/v1/foryou/drafts") == 1; }));
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return !navigator->pushed.isEmpty(); }));
  // The thread lands in pushed and not in gone, the list that a newly started chat's path goes to.
  EXPECT_EQ(navigator->pushed, QStringList{"/c/c5"});
  EXPECT_EQ(service.count("POST", "/v1/foryou/drafts"), 1);
  // The composed chip leaves the deck alone when its thread closes.
  container->read(openConversationIdProvider)->set(QStringLiteral("c5"));
  // Setting the id to c5 and then to nothing plays a thread that opens and closes, without
  // building a thread screen.
  container->read(openConversationIdProvider)->set(std::nullopt);
  EXPECT_FALSE(row()->busy());
  EXPECT_EQ(deck->refreshes, 0);
}

TEST_F(HomeChipsTest, AServedDraftsPillRefreshesTheDeckOnceItsThreadCloses) {
  home.setDrafts("c5");
  servedDrafts();
  open();
  row()->tap(chip("d1"));
  ASSERT_TRUE(runUntil([&] { return !navigator->pushed.isEmpty(); }));
  // Opening the thread alone must not refresh the deck, so the count is read before the open id is
  // set and cleared.
  EXPECT_EQ(deck->refreshes, 0);
  container->read(openConversationIdProvider)->set(QStringLiteral("c5"));
  container->read(openConversationIdProvider)->set(std::nullopt);
  EXPECT_EQ(deck->refreshes, 1);
}

TEST_F(HomeChipsTest, LeavingHomeBeforeTheAnswerOpensNothing) {
  FakeService::Response held = FakeService::Response::json(200, R"({"conversationId":"c5"})");
  held.hold = true;
  service.enqueue("POST", "/v1/foryou/drafts", held);
  servedDrafts();
  open();
  row()->tap(chip("d1"));
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/foryou/drafts") == 1; }));
  // The place changes while the answer is still held, so on release the row has a conversation to
  // open but home is no longer where the user is.
  navigator->where = "/chats";
  service.releaseHeld();
  // Waiting for busy to clear shows that the answer has been handled; only then does an empty
  // pushed list mean that nothing was opened.
  ASSERT_TRUE(runUntil([&] { return !row()->busy(); }));
  EXPECT_TRUE(navigator->pushed.isEmpty());
}

TEST_F(HomeChipsTest, NothingToOpenSaysSo) {
  // No drafts are set on the fake home, unlike in the refresh test, so the request brings back no
  // conversation to open.
  servedDrafts();
  open();
  row()->tap(chip("d1"));
  ASSERT_TRUE(runUntil([&] { return !row()->busy(); }));
  EXPECT_EQ(toastText(), "There are no drafted replies right now.");
  EXPECT_TRUE(navigator->pushed.isEmpty());
}

TEST_F(HomeChipsTest, OnlyPillPicturePathsAreFetched) {
  // The picture's route answers 404, so one case covers both the request for an allowed path and
  // the chip that has to do without its picture.
  service.on("GET", "/v1/pill-art/a.png",
             [](const auto&) { return FakeService::Response::empty(404); });
  HomePill good{.id = "good",
                .label = "Good",
                .action = HomePillChat{"a"},
                .image = HomePillImage{.url = "/v1/pill-art/a.png"}};
  // If this were joined straight onto a host, the text before the @ would be read as user info and
  // other.host as the host. The address must therefore lead to no request.
  HomePill elsewhere{.id = "elsewhere",
                     .label = "Elsewhere",
                     .action = HomePillChat{"b"},
                     .image = HomePillImage{.url = "@other.host/x"}};
  deck->set({.deck = ForYouDeck{.pills = QList<HomePill>{good, elsewhere}}});
  installHomeRoutes(service, home);
  startWindow({bind(appsGatewayProvider, std::static_pointer_cast<AppsGateway>(apps)),
               bind(forYouProvider, std::static_pointer_cast<ForYouHome>(deck))});
  view = show(new NewChatView(*container));
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/pill-art/a.png") == 1; }));
  // Lets any further picture requests arrive, so the count below would reveal one request per
  // drawn copy of the chip.
  drain();
  // Asked for once, though the drifting row shows the chip more than once.
  EXPECT_EQ(service.count("GET", "/v1/pill-art/a.png"), 1);
  // Looks through every recorded request, not just those for pictures, so the other host may not
  // turn up in any path.
  for (const auto& request : service.requests())
    EXPECT_EQ(request.path.find("other.host"), std::string::npos) << request.path;
  // A picture that could not be had leaves the icon.
  auto* chip = window->findChild<HomeSuggestionChip*>("home-suggestion-good");
  ASSERT_NE(chip, nullptr);
  // The 404 leaves the art null, the state in which the chip falls back on its icon.
  EXPECT_TRUE(chip->art().isNull());
  EXPECT_EQ(container->read(pillArtCacheManagerProvider)->rules().maxFiles, 200);
  EXPECT_EQ(container->read(pillArtCacheManagerProvider)->key(), "brivo_pill_art");
}

TEST_F(HomeChipsTest, TheDiscoverPillSweepsOnTheClock) {
  open();
  auto* discover = window->findChild<DiscoverPill*>("home-suggestion-discover");
  ASSERT_NE(discover, nullptr);
  const qreal before = discover->bandPosition();
  // A quarter of a sweep leaves the band in the middle of its way. A whole one could bring it back
  // to where it started, and the comparison would then see no movement.
  clock->advance(std::chrono::milliseconds(DiscoverPill::kSweep.count() / 4));
  settleUi();
  EXPECT_NE(discover->bandPosition(), before);
}

}  // namespace
