// The intents screens and the group layout of a thread: search, starting an intent, the tabs,
// the handled tab and the group's message rows.
#include <QPlainTextEdit>
#include <QTest>

#include "core/design/bits.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "features/conversations/presentation/screens/intents_screen.h"
#include "features/conversations/presentation/screens/thread_screen.h"
#include "features/conversations/presentation/widgets/group_thread.h"
#include "features/conversations/presentation/widgets/message_row_layout.h"
#include "features/conversations/presentation/widgets/thread_view.h"
#include "thread_screen_fixture.h"

namespace {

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
  const SearchCase cases[] = {
      {"", conversation("Japan"), true},
      {"   ", conversation("Japan"), true},
      {"  JAPAN ", conversation("Plan our Japan trip"), true},
      {"new chat", conversation("  "), true},
      {"sushi", conversation("Japan", "Book the sushi place"), true},
      {"travel", conversation("Japan", std::nullopt, "travel"), true},
      {"fitness", conversation("Japan", "Book the sushi place", "travel"), false},
  };
  for (const SearchCase& c : cases)
    EXPECT_EQ(intentMatches(c.conversation, QString::fromUtf8(c.query)), c.matches) << c.query;
}

class IntentsTest : public ScreenOverServiceFixture {
 protected:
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
  screen->setQuery(QStringLiteral(" new CHAT "));
  EXPECT_EQ(screen->rowIds(), QStringList{"c2"});
  screen->setQuery(QStringLiteral("  gym  "));
  EXPECT_EQ(screen->shownState(), "no-match");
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
  EXPECT_EQ(row->statusLine()->currentColor(), AppPalette::light().ink);
  EXPECT_TRUE(row->findChild<StatusDot*>("intent-status-dot")->isOn());
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  EXPECT_EQ(navigator->gone, QStringList{"/intents/c1"});
}

TEST_F(IntentsTest, WithNoIntentsTheEmptyStateStartsANewOne) {
  startWindow();
  auto* screen = show(new IntentsScreen(*container));
  ASSERT_TRUE(runUntil([&] { return screen->shownState() == "empty"; }));
  auto* start = screen->findChild<QAbstractButton*>("intents-empty-new");
  ASSERT_NE(start, nullptr);
  QTest::mouseClick(start, Qt::LeftButton, {}, start->rect().center());
  EXPECT_EQ(navigator->gone, QStringList{"/intents/new"});
}

TEST_F(IntentsTest, AnOutcomeFillsTheFieldAndContinueTwiceStartsOneIntent) {
  startWindow();
  auto* screen = show(new NewIntentScreen(*container, QStringLiteral("Get fit")));
  EXPECT_TRUE(screen->continueButton()->isEnabled());
  detach(screen->proceed(), "first");
  detach(screen->proceed(), "second");
  EXPECT_EQ(screen->continueButton()->label(), "Starting…");
  ASSERT_TRUE(runUntil([&] { return !navigator->gone.isEmpty(); }));
  ASSERT_EQ(chats().size(), 1u);
  EXPECT_EQ(chats()[0]["text"], "Get fit");
  EXPECT_TRUE(navigator->gone.last().startsWith("/intents/c"));
}

TEST_F(IntentsTest, AFailedStartSaysSoAndKeepsTheText) {
  service.enqueue("POST", "/v1/chat",
                  FakeService::Response::json(500, R"({"error":{"message":"Down."}})"));
  startWindow();
  auto* screen = show(new NewIntentScreen(*container, std::nullopt));
  EXPECT_FALSE(screen->continueButton()->isEnabled());
  screen->fill(NewIntentScreen::examples().at(2));
  EXPECT_TRUE(screen->continueButton()->isEnabled());
  await(screen->proceed());
  EXPECT_EQ(toastText(), "Couldn't start that. Try again.");
  EXPECT_EQ(screen->field()->toPlainText(), "Get fit");
  EXPECT_TRUE(screen->continueButton()->isEnabled());
  EXPECT_TRUE(navigator->gone.isEmpty());
}

// --- the group layout ----------------------------------------------------------------------

Json cardMessage(const std::string& id, const std::string& status) {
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
  EXPECT_TRUE(pane->workingOrb()->isVisible());
  EXPECT_EQ(pane->composerHint(), "Talk inside Japan trip…");
  // The working row never closes a group thread's list.
  for (const ThreadRow& row : pane->model()->rows()) EXPECT_NE(row.key, kThinkingKey);
  EXPECT_EQ(pane->tabBar()->badgeOf(GroupTab::handled), "2");
  EXPECT_EQ(pane->tabBar()->badgeOf(GroupTab::conversation), "");

  QAbstractButton* handled = pane->tabBar()->pill(GroupTab::handled);
  QTest::mouseClick(handled, Qt::LeftButton, {}, handled->rect().center());
  EXPECT_EQ(pane->tab(), GroupTab::handled);
  EXPECT_TRUE(pane->handledView()->isVisible());
  EXPECT_FALSE(pane->list()->isVisible());
  EXPECT_TRUE(pane->handledView()->texts().contains("NEEDS YOU"));
}

TEST(BeingHandled, SaysWhetherBrivoIsGettingStarted) {
  Conversation c;
  EXPECT_EQ(nothingHandledText(std::nullopt), "Nothing being handled right now.");
  EXPECT_EQ(nothingHandledText(c), "Nothing being handled right now.");
  c.needsYou = 1;
  EXPECT_EQ(nothingHandledText(c), "Brivo is getting started…");
  c.needsYou = 0;
  c.status = ConversationStatus::working;
  EXPECT_EQ(nothingHandledText(c), "Brivo is getting started…");
}

TEST(GroupRows, NameTheSenderAndTheDeliveryAndChipEachLinkOnce) {
  auto clock = std::make_shared<FakeClock>();
  const RowStyle style{.palette = AppPalette::light(),
                       .clock = clock,
                       .windowWidth = 480,
                       .layout = ThreadLayout::group};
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
    for (const RowHit& hit : layout.hits()) n += hit.kind == RowHit::Kind::link;
    return n;
  };
  const QString text = "Look at https://example.com/a, then https://example.com/a again.";

  const auto failed = row(MessageRole::user, Delivery::failed, text);
  EXPECT_EQ(failed->texts().mid(0, 2), (QStringList{"YOU", "Not sent"}));
  EXPECT_TRUE(failed->texts().contains(kRetryText));
  EXPECT_EQ(links(*failed), 1);

  const auto sending = row(MessageRole::user, Delivery::sending, "On my way");
  EXPECT_EQ(sending->texts().value(1), "Sending…");
  EXPECT_DOUBLE_EQ(sending->opacity(), 0.7);

  const auto card = row(MessageRole::card, Delivery::delivered, text);
  EXPECT_EQ(card->texts().value(0), "BRIVO");
  EXPECT_EQ(links(*card), 0);

  EXPECT_EQ(row(MessageRole::assistant, Delivery::delivered, "  ")->height(), 0);
}

}  // namespace
