// The intents screens and the group layout of a thread: search, starting an intent, the tabs,
// the handled tab and the group's message rows.
#include <QPlainTextEdit>
#include <QTest>

#include "core/design/bits.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "features/browser/presentation/providers/browser_frame_provider.h"
#include "features/browser/presentation/widgets/live_task_card.h"
#include "features/conversations/cards/presentation/widgets/card_slot.h"
#include "features/conversations/intents/being_handled_view.h"
#include "features/conversations/intents/group_tab_bar.h"
#include "features/conversations/intents/group_top_bar.h"
#include "features/conversations/presentation/screens/intents_screen.h"
#include "features/conversations/presentation/screens/thread_screen.h"
#include "features/conversations/thread/message_row_layout.h"
#include "features/conversations/thread/thread_view.h"
#include "thread_screen_fixture.h"

namespace {

// Fields left out stay unset rather than empty, so a search case can tell a missing last message
// or category from one that doesn't match.
Conversation conversation(QString title, std::optional<QString> last = std::nullopt,
                          std::optional<QString> category = std::nullopt) {
  Conversation c;
  c.id = "c";
  c.title = std::move(title);
  c.lastMessage = std::move(last);
  c.category = std::move(category);
  return c;
}

struct SearchCase {
  const char* query;
  Conversation conversation;
  bool matches;
};

TEST(IntentSearch, MatchesTitleLastMessageOrCategoryTrimmedAndInAnyCase) {
  // A blank query matches everything. A title of nothing but spaces is found under "new chat", the
  // name an untitled conversation goes by. The last case fills all three fields, so its miss shows
  // that none of them matched.
  const SearchCase cases[] = {
      {"", conversation("Japan"), true},
      {"   ", conversation("Japan"), true},
      {"  JAPAN ", conversation("Plan our Japan trip"), true},
      {"new chat", conversation("  "), true},
      {"sushi", conversation("Japan", "Book the sushi place"), true},
      {"travel", conversation("Japan", std::nullopt, "travel"), true},
      {"fitness", conversation("Japan", "Book the sushi place", "travel"), false},
  };
  // The query is printed on failure because the loop would otherwise not tell which case broke.
  for (const SearchCase& c : cases)
    EXPECT_EQ(intentMatches(c.conversation, QString::fromUtf8(c.query)), c.matches) << c.query;
}

class IntentsTest : public ScreenOverServiceFixture {
 protected:
  // Returns the parsed bodies of the chat requests the fake service received, in its order. The
  // size tells how many starts really went out, whatever the screen shows.
  std::vector<Json> chats() {
    std::vector<Json> out;
    for (const auto& r : service.requestsTo("POST", "/v1/chat")) out.push_back(body(r));
    return out;
  }
};

TEST_F(IntentsTest, ASearchWithoutMatchesSaysSoWithTheTrimmedQuery) {
  // Newest first: c1 was touched last.
  store.addConversation(
      {{"id", "c1"}, {"title", "Plan our Japan trip"}, {"updatedAt", "2026-03-05T08:02:00.000Z"}});
  store.addConversation({{"id", "c2"},
                         {"title", ""},
                         {"lastMessage", "Hello"},
                         {"updatedAt", "2026-03-05T08:01:00.000Z"}});
  startWindow();
  auto* screen = show(new IntentsScreen(*container));
  ASSERT_TRUE(runUntil([&] { return screen->shownState() == "list"; }));
  EXPECT_EQ(screen->rowIds(), (QStringList{"c1", "c2"}));
  // The spaces and the mixed case must both be evened out for this to match. c1 has no such words
  // and drops out.
  screen->setQuery(QStringLiteral(" new CHAT "));
  EXPECT_EQ(screen->rowIds(), QStringList{"c2"});
  screen->setQuery(QStringLiteral("  gym  "));
  EXPECT_EQ(screen->shownState(), "no-match");
  // The line quotes the query without the spaces around it, though it was set with two on either
  // side.
  EXPECT_EQ(screen->noMatchLine()->text(), "No intents match \"gym\".");
}

TEST_F(IntentsTest, AnIntentNeedingTheUserShowsItsLineInInkAndALitDot) {
  store.addConversation(
      {{"id", "c1"}, {"title", "Dad's birthday"}, {"status", "waiting"}, {"needsYou", 2}});
  startWindow();
  auto* screen = show(new IntentsScreen(*container));
  ASSERT_TRUE(runUntil([&] { return screen->shownState() == "list"; }));
  auto* row = screen->findChild<IntentRow*>("intent-c1");
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->statusLine(), nullptr);
  // Two things are needed from the user, so the status line takes the full ink colour of the light
  // palette, and the dot beside it is on.
  EXPECT_EQ(row->statusLine()->currentColor(), AppPalette::light().ink);
  EXPECT_TRUE(row->findChild<StatusDot*>("intent-status-dot")->isOn());
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  EXPECT_EQ(navigator->gone, QStringList{"/intents/c1"});
}

TEST_F(IntentsTest, WithNoIntentsTheEmptyStateStartsANewOne) {
  startWindow();
  auto* screen = show(new IntentsScreen(*container));
  // The empty state is awaited because the list has to load before the screen can know that there
  // are no intents.
  ASSERT_TRUE(runUntil([&] { return screen->shownState() == "empty"; }));
  auto* start = screen->findChild<QAbstractButton*>("intents-empty-new");
  ASSERT_NE(start, nullptr);
  QTest::mouseClick(start, Qt::LeftButton, {}, start->rect().center());
  EXPECT_EQ(navigator->gone, QStringList{"/intents/new"});
}

TEST_F(IntentsTest, AnOutcomeFillsTheFieldAndContinueTwiceStartsOneIntent) {
  startWindow();
  auto* screen = show(new NewIntentScreen(*container, QStringLiteral("Get fit")));
  // The outcome passed to the constructor already fills the field, so the button is enabled
  // without any typing.
  EXPECT_TRUE(screen->continueButton()->isEnabled());
  // Neither call is awaited, so the second one arrives while the first is still under way, as with
  // a quick double tap. The screen has to ignore it.
  detach(screen->proceed(), "first");
  detach(screen->proceed(), "second");
  // No events have been processed since the calls, so the label must change in the part of
  // proceed() that runs before its first wait.
  EXPECT_EQ(screen->continueButton()->label(), "Starting…");
  ASSERT_TRUE(runUntil([&] { return !navigator->gone.isEmpty(); }));
  // Navigation has happened by now, so the first start is complete. The assertion also guards the
  // index on the next line.
  ASSERT_EQ(chats().size(), 1u);
  EXPECT_EQ(chats()[0]["text"], "Get fit");
  // The new conversation's id comes from the service, so the test checks just the start of the
  // route.
  EXPECT_TRUE(navigator->gone.last().startsWith("/intents/c"));
}

TEST_F(IntentsTest, AFailedStartSaysSoAndKeepsTheText) {
  // The failure is queued before the screen exists, so it is the answer waiting when the chat
  // request goes out.
  service.enqueue("POST", "/v1/chat",
                  FakeService::Response::json(500, R"({"error":{"message":"Down."}})"));
  startWindow();
  auto* screen = show(new NewIntentScreen(*container, std::nullopt));
  EXPECT_FALSE(screen->continueButton()->isEnabled());
  // The third example is "Get fit", as the check on the field further down shows. Filling the
  // field is what enables the button.
  screen->fill(NewIntentScreen::examples().at(2));
  EXPECT_TRUE(screen->continueButton()->isEnabled());
  // Here the call is awaited to its end, so the toast, the field and the button can be checked
  // without polling.
  await(screen->proceed());
  // The toast has the screen's own wording and not the "Down." that the service sent.
  EXPECT_EQ(toastText(), "Couldn't start that. Try again.");
  EXPECT_EQ(screen->field()->toPlainText(), "Get fit");
  // The button has to come back after a failure, or the text that was kept could not be sent
  // again.
  EXPECT_TRUE(screen->continueButton()->isEnabled());
  EXPECT_TRUE(navigator->gone.isEmpty());
}

// --- the group layout ----------------------------------------------------------------------

Json cardMessage(const std::string& id, const std::string& status) {
  // The card belongs to conversation c1, so a test has to add that conversation to the store too.
  // The status decides whether it still waits for an answer.
  return Json{{"id", id},
              {"conversationId", "c1"},
              {"role", "card"},
              {"text", "See https://example.com/a"},
              {"createdAt", FakeConversations::isoNow()},
              {"card", {{"kind", "approval"}, {"status", status}, {"title", "Send it?"}}}};
}

TEST_F(IntentsTest, AnIntentOpensInTheGroupLayoutWithItsTabs) {
  store.addConversation(
      {{"id", "c1"}, {"title", "Japan trip"}, {"status", "working"}, {"emoji", "🗾"}});
  store.addMessage(cardMessage("k1", "pending"));
  store.addMessage(cardMessage("k2", "pending"));
  // An approved card beside two pending ones shows that the badge counts what is still open: 2 and
  // not 3.
  store.addMessage(cardMessage("k3", "approved"));
  startWindow();
  navigator->where = "/intents/c1";
  auto* screen = show(new IntentDetailScreen(*container, QStringLiteral("c1")));
  settle("c1");
  settleUi();
  ThreadPane* pane = screen->thread()->pane();
  ASSERT_NE(pane->groupBar(), nullptr);
  EXPECT_EQ(pane->groupBar()->titleText()->text(), "Japan trip");
  EXPECT_EQ(pane->groupBar()->avatar()->emoji(), "🗾");
  // The conversation is working, and in this layout the orb shows it. That is why the rows checked
  // below must hold no thinking row.
  EXPECT_TRUE(pane->workingOrb()->isVisible());
  EXPECT_EQ(pane->composerHint(), "Talk inside Japan trip…");
  // The working row never closes a group thread's list.
  for (const ThreadRow& row : pane->model()->rows()) EXPECT_NE(row.key, kThinkingKey);
  EXPECT_EQ(pane->tabBar()->badgeOf(GroupTab::handled), "2");
  // An empty string means the tab has no badge.
  EXPECT_EQ(pane->tabBar()->badgeOf(GroupTab::conversation), "");

  QAbstractButton* handled = pane->tabBar()->pill(GroupTab::handled);
  QTest::mouseClick(handled, Qt::LeftButton, {}, handled->rect().center());
  EXPECT_EQ(pane->tab(), GroupTab::handled);
  EXPECT_TRUE(pane->handledView()->isVisible());
  // The handled view takes the place of the message list, so the two are never on show together
  // after the switch.
  EXPECT_FALSE(pane->list()->isVisible());
  EXPECT_TRUE(pane->handledView()->texts().contains("NEEDS YOU"));
}

// An intent opened on its detail screen, with the thread's pane at hand.
class IntentThreadTest : public IntentsTest {
 protected:
  // Null until open() has run. The screen owns the pane, so the tests just borrow it.
  ThreadPane* pane = nullptr;

  // The conversation and its messages go into the store before this call, as it opens the screen
  // and waits for the thread to settle.
  void open() {
    startWindow();
    navigator->where = "/intents/c1";
    auto* screen = show(new IntentDetailScreen(*container, QStringLiteral("c1")));
    settle("c1");
    settleUi();
    pane = screen->thread()->pane();
  }
  // Clicks the tab as a user would and settles the layout, but does not move the clock. The fill
  // of the tab is therefore still to run afterwards.
  void selectHandled() {
    QAbstractButton* handled = pane->tabBar()->pill(GroupTab::handled);
    QTest::mouseClick(handled, Qt::LeftButton, {}, handled->rect().center());
    settleUi();
  }
  // Puts a browser frame straight into the provider of c1, with no browser behind it. Call it
  // after open(), since it reads from the running container.
  void showFrame() {
    BrowserFrame frame;
    frame.frameId = "f1";
    frame.url = "https://www.opentable.com/booking";
    frame.at = QDateTime::currentDateTimeUtc();  // the fake service writes real times
    container->read(browserFrameProvider(QStringLiteral("c1")))->set(frame);
    settleUi();
  }
};

TEST_F(IntentThreadTest, TheHandledTabAnswersPendingCardsWithTheThreadsCardViews) {
  store.addConversation({{"id", "c1"}, {"title", "Dinner"}, {"status", "waiting"}});
  store.addMessage(cardMessage("k1", "pending"));
  store.addMessage(cardMessage("k3", "approved"));
  open();
  selectHandled();
  BeingHandledView* handled = pane->handledView();
  auto* card = qobject_cast<CardSlot*>(handled->cardView("k1"));
  ASSERT_NE(card, nullptr);
  // An answered card gets no view in this tab; a null view is how the tests tell that it is not
  // listed.
  EXPECT_EQ(handled->cardView("k3"), nullptr);
  // A new revision (a step of the assistant's) keeps the card's view.
  store.addMessage({{"id", "a1"},
                    {"conversationId", "c1"},
                    {"role", "activity"},
                    {"text", "Opened opentable.com"},
                    {"createdAt", FakeConversations::isoNow()}});
  // The new step was written to the store directly, so the thread has to be read again before the
  // pane can know of it.
  await(container->read(threadProvider(QStringLiteral("c1")))->refresh());
  settleUi();
  EXPECT_TRUE(handled->texts().contains("WHAT BRIVO DID"));
  // The pointers are compared, so a view rebuilt with the same content would fail. Keeping the
  // object keeps whatever state it holds while the thread changes around it.
  EXPECT_EQ(handled->cardView("k1"), card);

  auto* approve = card->findChild<QWidget*>("card-button-Approve");
  ASSERT_NE(approve, nullptr);
  QTest::mouseClick(approve, Qt::LeftButton, {}, approve->rect().center());
  // First the answer has to reach the service, then the card has to leave the tab. The two waits
  // are apart so that a failure tells which half did not happen.
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/cards/k1") == 1; }));
  ASSERT_TRUE(runUntil([&] { return handled->cardView("k1") == nullptr; }));
  // k1 was the last pending card, so the heading and the badge go with it.
  EXPECT_FALSE(handled->texts().contains("NEEDS YOU"));
  EXPECT_EQ(pane->tabBar()->badgeOf(GroupTab::handled), "");
}

TEST_F(IntentThreadTest, TheLiveCardStandsAtTheTopOfTheHandledTabOnlyAndPaySelectsIt) {
  store.addConversation({{"id", "c1"}, {"title", "Dinner"}, {"status", "working"}});
  // The user's message is 30 seconds old and the card 5, so the request comes before the payment.
  // Its text is what the live card shows as its title.
  store.addMessage({{"id", "u1"},
                    {"conversationId", "c1"},
                    {"role", "user"},
                    {"text", "Book a table for four at Toit tonight"},
                    {"createdAt", FakeConversations::isoNow(std::chrono::seconds(-30))}});
  // A pending payment card is what gives the live card its pay button. Its message text is empty,
  // as the amount sits in the card itself.
  Json pay{
      {"id", "k1"},
      {"conversationId", "c1"},
      {"role", "card"},
      {"text", ""},
      {"createdAt", FakeConversations::isoNow(std::chrono::seconds(-5))},
      {"card", {{"kind", "payment"}, {"status", "pending"}, {"payment", {{"total", "₹499"}}}}}};
  store.addMessage(pay);
  open();
  showFrame();
  // The live task must be missing from the conversation in both forms, as a row of the model and
  // as a widget of the list, or it would stand in two places.
  for (const ThreadRow& row : pane->model()->rows()) EXPECT_NE(row.key, kLiveTaskKey);
  EXPECT_EQ(pane->list()->liveTaskWidget(), nullptr);
  LiveTaskCard* card = pane->liveTaskCard();
  EXPECT_EQ(pane->handledView()->liveCard(), card);
  EXPECT_EQ(card->titleText(), "Book a table for four at Toit tonight");

  auto* payNow = card->findChild<PillButton*>("live-task-pay-now");
  ASSERT_NE(payNow, nullptr);
  // The conversation tab is still selected, so the button is not on show. click() works
  // regardless, where a simulated mouse press would need a visible target.
  payNow->click();
  EXPECT_EQ(pane->tab(), GroupTab::handled);
  EXPECT_TRUE(pane->handledView()->isVisible());
  EXPECT_TRUE(card->isVisible());
  // The open button goes to the intent's own browser.
  QTest::mouseClick(card->findChild<QWidget*>("live-task-open"), Qt::LeftButton);
  // The browser is pushed on top of the thread, not gone to, so the thread remains underneath to
  // return to.
  EXPECT_EQ(navigator->pushed, QStringList{"/intents/c1/browser"});
}

TEST_F(IntentThreadTest, MoreOpensTheActionsAndADeletionGoesBackToTheIntents) {
  store.addConversation({{"id", "c1"}, {"title", "Dinner"}});
  open();
  QAbstractButton* more = pane->groupBar()->menuButton();
  ASSERT_TRUE(more->isEnabled());
  more->click();
  // The sheet is looked for in the window and not in the pane, and it is awaited because it opens
  // after the click has returned.
  ASSERT_TRUE(runUntil([&] { return window->findChild<BrivoSheet*>() != nullptr; }));
  LinkRow* remove = window->findChild<BrivoSheet*>()->findChild<LinkRow*>("conversation-delete");
  ASSERT_NE(remove, nullptr);
  remove->click();
  // The row in the sheet does not delete yet; a dialog asks first, and the deletion starts from
  // its confirm button.
  ASSERT_TRUE(runUntil([&] { return window->findChild<ConfirmDialog*>() != nullptr; }));
  window->findChild<ConfirmDialog*>()->confirmButton()->click();
  ASSERT_TRUE(runUntil([&] { return !navigator->gone.isEmpty(); }));
  // One request, for this conversation, must have gone out by the time the screen leaves for the
  // list.
  EXPECT_EQ(service.count("DELETE", "/v1/conversations/c1"), 1);
  EXPECT_EQ(navigator->gone.last(), "/intents");
}

TEST_F(IntentThreadTest, ACardRowStandsUnderTheBrivoNameRow) {
  store.addConversation({{"id", "c1"}, {"title", "Dinner"}, {"status", "waiting"}});
  store.addMessage(cardMessage("k1", "pending"));
  open();
  // Forces the list's layout at once, so the widget and the row rectangle read below belong to the
  // same pass.
  pane->list()->layoutNow();
  settleUi();
  QWidget* card = pane->list()->rowWidget("k1");
  ASSERT_NE(card, nullptr);
  const auto row = pane->list()->rowRect("k1");
  ASSERT_TRUE(row);
  // The name row takes the top of the row; the card fills the rest.
  EXPECT_GT(card->geometry().top(), row->top() + 8);
  // The row's rectangle has fractions while a widget sits on whole pixels, so it is rounded
  // outwards before the two bottoms are compared.
  EXPECT_EQ(card->geometry().bottom(), row->toAlignedRect().bottom());
}

TEST_F(IntentThreadTest, TheSelectedTabFillsOverItsTimeOnTheClock) {
  store.addConversation({{"id", "c1"}, {"title", "Dinner"}});
  open();
  GroupTabBar* tabs = pane->tabBar();
  // A fill runs from 0 for an unselected tab to 1 for the selected one. The tab selected on
  // opening is full from the start and does not animate.
  EXPECT_EQ(tabs->fillOf(GroupTab::conversation), 1);
  EXPECT_EQ(tabs->fillOf(GroupTab::handled), 0);
  selectHandled();
  // Half the duration has passed, so the fill must lie strictly between its ends. A tab that jumps
  // straight to full fails here.
  clock->advance(GroupTabBar::kTabChange / 2);
  EXPECT_GT(tabs->fillOf(GroupTab::handled), 0);
  EXPECT_LT(tabs->fillOf(GroupTab::handled), 1);
  // This brings the total to one and a half times the duration. The fill has to stop at exactly 1
  // and not run past it.
  clock->advance(GroupTabBar::kTabChange);
  EXPECT_EQ(tabs->fillOf(GroupTab::handled), 1);
  EXPECT_EQ(tabs->fillOf(GroupTab::conversation), 0);
}

TEST(BeingHandled, ListsWhatBrivoDidNewestFirstInOnePaintedLog) {
  // Builds a step the given number of minutes after nine o'clock, so 0 and 1 give 09:00 and 09:01
  // and the order is certain.
  const auto step = [](QString id, QString text, int minutes) {
    Message m;
    m.id = std::move(id);
    m.role = MessageRole::activity;
    m.text = std::move(text);
    m.createdAt = QDateTime::fromString("2026-03-05T09:00:00Z", Qt::ISODate).addSecs(minutes * 60);
    return m;
  };
  BeingHandledView view;
  view.resize(360, 600);
  // Six copies make 264 characters, far more than three lines hold at the width of 320 used below.
  const QString longStep = QString("Compared the prices of every table for four ").repeated(6);
  // The steps go in oldest first, so finding the long one at index 0 shows that the view turns the
  // order round.
  view.render(std::nullopt, {step("a1", "Opened opentable.com", 0), step("a2", longStep, 1)});
  auto* log = view.findChild<ActivityLog*>("being-handled-log");
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(log->rows().size(), 2);
  EXPECT_TRUE(log->rows()[0].text.startsWith("Compared"));
  // One widget for the whole log, whatever its length.
  EXPECT_TRUE(log->findChildren<QWidget*>().isEmpty());
  // The log needs its real size before its lines are read, as the wrapping depends on the width.
  log->resize(320, log->heightForWidth(320));
  const QStringList lines = log->linesOf(0);
  // The long step is cut at three lines and ends in an ellipsis, while the short one keeps to a
  // single line. At a width of 2000 the long text needs fewer lines, so the log must be lower
  // there.
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
  EXPECT_EQ(log->linesOf(1).size(), 1);
  EXPECT_GT(log->heightForWidth(320), log->heightForWidth(2000));
}

TEST(BeingHandled, SaysWhetherBrivoIsGettingStarted) {
  Conversation c;
  EXPECT_EQ(nothingHandledText(std::nullopt), "Nothing being handled right now.");
  // A conversation with nothing set reads the same as no conversation at all: idle, with nothing
  // needed.
  EXPECT_EQ(nothingHandledText(c), "Nothing being handled right now.");
  c.needsYou = 1;
  EXPECT_EQ(nothingHandledText(c), "Brivo is getting started…");
  // The count goes back to 0 so that the working status alone has to bring up the text. Either of
  // the two is enough.
  c.needsYou = 0;
  c.status = ConversationStatus::working;
  EXPECT_EQ(nothingHandledText(c), "Brivo is getting started…");
}

TEST(GroupRows, NameTheSenderAndTheDeliveryAndChipEachLinkOnce) {
  // The rows are stamped with the same clock that the style carries, so their age is zero whenever
  // the test runs.
  auto clock = std::make_shared<FakeClock>();
  const RowStyle style{.palette = AppPalette::light(),
                       .clock = clock,
                       .windowWidth = 480,
                       .layout = ThreadLayout::group};
  // Lays out one message at a width of 448 with the group style. A card message also gets an empty
  // card, so that its role and its content agree.
  const auto row = [&](MessageRole role, Delivery delivery, QString text) {
    Message m;
    m.id = "m";
    m.role = role;
    m.delivery = delivery;
    m.text = std::move(text);
    m.createdAt = clock->now();
    if (role == MessageRole::card) m.card = MessageCard{};
    return layoutRow({.kind = ThreadRow::Kind::message, .key = "m", .message = m}, 448, style);
  };
  const auto links = [](const RowLayout& layout) {
    int n = 0;
    // The comparison adds 1 for a link and 0 for other hits, which makes n the number of link
    // chips.
    for (const RowHit& hit : layout.hits()) n += hit.kind == RowHit::Kind::link;
    return n;
  };
  // The same address stands in the text twice, so one chip for it shows that repeats are dropped.
  const QString text = "Look at https://example.com/a, then https://example.com/a again.";

  const auto failed = row(MessageRole::user, Delivery::failed, text);
  // The first two texts are the sender and the delivery, in that order. A failed message also
  // offers the retry text further on.
  EXPECT_EQ(failed->texts().mid(0, 2), (QStringList{"YOU", "Not sent"}));
  EXPECT_TRUE(failed->texts().contains(kRetryText));
  EXPECT_EQ(links(*failed), 1);

  const auto sending = row(MessageRole::user, Delivery::sending, "On my way");
  // value() gives an empty string when the index is out of range, so a missing delivery text fails
  // the check instead of stopping the run.
  EXPECT_EQ(sending->texts().value(1), "Sending…");
  EXPECT_DOUBLE_EQ(sending->opacity(), 0.7);

  const auto card = row(MessageRole::card, Delivery::delivered, text);
  EXPECT_EQ(card->texts().value(0), "BRIVO");
  // The text is the one that gave the user's row a chip, so having none here comes from the role
  // and not from the text.
  EXPECT_EQ(links(*card), 0);

  // A card drawn by its own view: the name row above the room the view takes.
  RowStyle hosting = style;
  // The callback reports a fixed 120 for the view's height, so anything the row has beyond that
  // must be the name row.
  hosting.hostedHeight = [](const ThreadRow&, qreal) { return 120.0; };
  Message cardMessage;
  cardMessage.id = "k";
  cardMessage.role = MessageRole::card;
  cardMessage.createdAt = clock->now();
  cardMessage.card = MessageCard{};
  const auto hosted =
      layoutRow({.kind = ThreadRow::Kind::card, .key = "k", .message = cardMessage}, 448, hosting);
  EXPECT_EQ(hosted->texts().value(0), "BRIVO");
  EXPECT_GT(hosted->hostedTop(), 0);
  EXPECT_EQ(hosted->height(), hosted->hostedTop() + 120);
  // The same card in the chat layout has no name row: no texts, and a height of just the 120 that
  // the view takes.
  hosting.layout = ThreadLayout::chat;
  const auto inChat =
      layoutRow({.kind = ThreadRow::Kind::card, .key = "k", .message = cardMessage}, 448, hosting);
  EXPECT_TRUE(inChat->texts().isEmpty());
  EXPECT_EQ(inChat->height(), 120);

  // An assistant message with nothing but spaces takes no room at all, not even for the name row.
  EXPECT_EQ(row(MessageRole::assistant, Delivery::delivered, "  ")->height(), 0);
}

}  // namespace
