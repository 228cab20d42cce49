// The conversations screen over the fake service: its four states, the rows' labels and lines,
// and rename and delete through the actions sheet.
#include "features/conversations/presentation/screens/conversations_screen.h"

#include <QLineEdit>
#include <QTest>

#include "core/design/glass_panel.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/state_views.h"
#include "features/conversations/thread/conversation_list_view.h"
#include "thread_screen_fixture.h"

namespace {

class ConversationsScreenTest : public ScreenOverServiceFixture {
 protected:
  ConversationsScreen* screen = nullptr;

  // Waits for whatever follows loading, so the same helper serves the list and the empty state and
  // the caller checks which one came. A failed ASSERT in here leaves only this helper; the calling
  // test runs on.
  void open() {
    startWindow();
    screen = show(new ConversationsScreen(*container));
    ASSERT_TRUE(runUntil([&] { return screen->shownState() != "loading"; }));
    settleUi();
  }

  // Long-presses the row open, picks the action and answers its dialog.
  void pick(const QString& id, const QString& action) {
    ConversationListView* list = screen->list();
    ASSERT_NE(list, nullptr);
    // A default QRect has its centre at (0, 0), which isNull reports. An empty rectangle for the
    // row therefore fails on the next line and does not turn into a press in the corner of the
    // list.
    const QPoint at = list->rowRect(id).center();
    ASSERT_FALSE(at.isNull());
    QTest::mousePress(list, Qt::LeftButton, {}, at);
    // The hold is measured on the test's clock, so it is moved by the long-press time between
    // press and release and no real time is spent waiting.
    clock->advance(GlassPanel::kLongPress);
    QTest::mouseRelease(list, Qt::LeftButton, {}, at);
    ASSERT_TRUE(runUntil([&] { return window->findChild<BrivoSheet*>() != nullptr; }));
    LinkRow* row = nullptr;
    // The action is found by its visible title, so the text passed in must equal the label on the
    // sheet exactly. With no match row stays null and the ASSERT below stops before the click.
    for (auto* r : window->findChild<BrivoSheet*>()->findChildren<LinkRow*>())
      if (r->titleText()->text() == action) row = r;
    ASSERT_NE(row, nullptr);
    row->click();
  }
};

TEST_F(ConversationsScreenTest, ShowsTheListNewestFirstAndOpensARowsThread) {
  // The older conversation is added first and dated five minutes back, so the expected order of
  // new before old cannot come from the order of adding.
  store.addConversation({{"id", "old"},
                         {"title", "Morning brief"},
                         {"kind", "routine"},
                         {"updatedAt", FakeConversations::isoNow(-std::chrono::minutes(5))}});
  store.addConversation({{"id", "new"},
                         {"title", ""},
                         {"status", "waiting"},
                         {"updatedAt", FakeConversations::isoNow()}});
  open();
  EXPECT_EQ(screen->shownState(), "list");
  ASSERT_EQ(screen->rowIds(), (QStringList{"new", "old"}));
  ConversationListView* list = screen->list();
  const ConversationTile* tile = list->tile("new");
  ASSERT_NE(tile, nullptr);
  // The conversation was stored with an empty title, and the tile shows this text in its place.
  EXPECT_EQ(tile->title, "New chat");
  const AppPalette palette = AppPalette::of(list);
  // The tile holds the label in capitals; conversationStatusLabel itself gives "Your turn", as the
  // tile cases further down show.
  EXPECT_EQ(tile->status, "YOUR TURN");
  EXPECT_EQ(tile->statusColor(palette), palette.ink);
  const ConversationTile* routine = list->tile("old");
  EXPECT_EQ(routine->status, "ROUTINE");
  EXPECT_EQ(routine->statusColor(palette), palette.muted);
  QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect("new").center());
  EXPECT_EQ(navigator->gone, QStringList{"/c/new"});
}

TEST_F(ConversationsScreenTest, ALongListDrawsWhatIsInViewAndEntersRowByRow) {
  // Conversation i is i minutes old, so c0 is the first row and c299 the last. Only c0 gets the
  // title of 200 letters, which the check for the cut title below uses.
  for (int i = 0; i < 300; ++i)
    store.addConversation({{"id", "c" + std::to_string(i)},
                           {"title", i == 0 ? std::string(200, 'w') : "Chat " + std::to_string(i)},
                           {"lastMessage",
                            "A reply long enough to wrap onto a second line and "
                            "then be cut, so the row is at its tallest"},
                           {"updatedAt", FakeConversations::isoNow(-std::chrono::minutes(i))}});
  open();
  ConversationListView* list = screen->list();
  ASSERT_EQ(screen->rowIds().size(), 300);
  ASSERT_TRUE(runUntil([&] { return list->isVisible(); }));
  // repaint() paints at once instead of queueing an update, so the count read next belongs to a
  // finished paint. Fewer than 20 of the 300 rows may be drawn.
  list->repaint();
  EXPECT_LT(list->lastPaintedRows(), 20);

  // The rows rise in turn: the first has arrived when the second is still on its way, and the
  // thirteenth and later ones arrive together.
  const QString first = screen->rowIds().at(0), second = screen->rowIds().at(1);
  EXPECT_LT(list->entrance(first), 1.0);
  // The first row ends its entrance at 350 ms and the second at 410 ms, so at 350 ms exactly one
  // of the two is finished.
  clock->advance(std::chrono::milliseconds(350));
  EXPECT_EQ(list->entrance(first), 1.0);
  EXPECT_LT(list->entrance(second), 1.0);
  // 350 + 720 = 1070 ms, the time at which the row with index 12 arrives. Index 299 has to be done
  // at the same moment, which shows that the delay stops growing with the index.
  clock->advance(std::chrono::milliseconds(720));
  EXPECT_EQ(list->entrance(screen->rowIds().at(12)), 1.0);
  EXPECT_EQ(list->entrance(screen->rowIds().at(299)), 1.0);

  // A long title is cut and leaves the time whole on its line; the second line stops at two.
  const ConversationTile* tile = list->tile(first);
  // Character 0x2026 is the single ellipsis sign, so three separate dots at the end would not
  // pass.
  EXPECT_TRUE(tile->title.endsWith(QChar(0x2026))) << tile->title.toStdString();
  EXPECT_FALSE(tile->time.isEmpty());
  EXPECT_EQ(tile->lines.size(), 2);

  // One conversation changing keeps every row where it is.
  const QRect before = list->rowRect(second);
  // The reply shrinks from two wrapped lines to one word. Only the top of the row is compared,
  // because the position is what must hold while the content changes.
  store.update(second.toStdString(), {{"title", "Renamed"}, {"lastMessage", "Short"}});
  await(screen->refresh());
  EXPECT_EQ(list->tile(second)->title, "Renamed");
  EXPECT_EQ(list->rowRect(second).top(), before.top());
  EXPECT_EQ(list->entrance(second), 1.0);  // a row enters once
}

TEST_F(ConversationsScreenTest, AnEmptyListAndAFailedLoadHaveTheirOwnStates) {
  open();
  EXPECT_EQ(screen->shownState(), "empty");
  auto* empty = screen->findChild<EmptyView*>();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->titleText()->text(), "No chats yet");
}

TEST_F(ConversationsScreenTest, ALoadThatFailsShowsTheErrorAndItsRetryReloads) {
  // The failure is queued before the screen exists and is used up by the first load. The retry is
  // then answered from the store, which has c1 by that time.
  service.enqueue("GET", "/v1/conversations",
                  FakeService::Response::json(500, R"({"error":{"message":"Try later."}})"));
  startWindow();
  screen = new ConversationsScreen(*container);
  // Read before the screen is shown and before events are run, while the load cannot have
  // finished. open() waits until loading is over, so this test builds its screen by hand.
  EXPECT_EQ(screen->shownState(), "loading");
  show(screen);
  ASSERT_TRUE(runUntil([&] { return screen->shownState() == "error"; }));
  addConversation("c1");
  auto* error = screen->findChild<ErrorView*>();
  ASSERT_NE(error->retryButton(), nullptr);
  error->retryButton()->click();
  ASSERT_TRUE(runUntil([&] { return screen->shownState() == "list"; }));
  EXPECT_EQ(screen->rowIds(), QStringList{"c1"});
}

TEST_F(ConversationsScreenTest, BlankRenameSendsNothingAndARefusedDeleteKeepsTheRow) {
  addConversation("c1");
  open();
  pick("c1", "Rename");
  ASSERT_TRUE(runUntil([&] { return window->findChild<PromptDialog*>() != nullptr; }));
  auto* prompt = window->findChild<PromptDialog*>();
  // Only spaces, so the name is blank though the field is not empty.
  prompt->lineField()->setText("   ");
  prompt->submit();
  settleUi();
  // Requests still on their way are let through before counting; otherwise a count of 0 could just
  // mean that the PATCH had not arrived yet.
  drain();
  EXPECT_EQ(service.count("PATCH", "/v1/conversations/c1"), 0);

  // The refusal is queued before the sheet is opened, so it is ready when the confirm button sends
  // the DELETE.
  service.enqueue(
      "DELETE", "/v1/conversations/c1",
      FakeService::Response::json(403, R"({"error":{"message":"You can't delete this."}})"));
  pick("c1", "Delete");
  ASSERT_TRUE(runUntil([&] { return window->findChild<ConfirmDialog*>() != nullptr; }));
  window->findChild<ConfirmDialog*>()->confirmButton()->click();
  ASSERT_TRUE(runUntil([&] { return !toastText().isEmpty(); }));
  EXPECT_EQ(toastText(), "You can't delete this.");
  // The row is checked after the toast, when the refusal has been handled, so a row removed early
  // and not put back would be noticed.
  EXPECT_EQ(screen->rowIds(), QStringList{"c1"});
}

// One conversation's fields and the two texts expected for it. A label of nullopt means that no
// label is shown, which differs from an empty one; the line is a plain string and is empty when
// there is nothing to say.
struct TileCase {
  const char* name;
  ConversationStatus status;
  ConversationKind kind;
  std::optional<QString> activity;
  std::optional<QString> lastMessage;
  std::optional<QString> label;
  QString line;
};

class TileTest : public ::testing::TestWithParam<TileCase> {};

TEST_P(TileTest, LabelAndSecondLine) {
  const TileCase c = GetParam();
  // Only the four fields that differ between the cases are set. Both functions work on the plain
  // value, so no window, service or store is needed.
  Conversation conversation;
  conversation.status = c.status;
  conversation.kind = c.kind;
  conversation.activity = c.activity;
  conversation.lastMessage = c.lastMessage;
  EXPECT_EQ(conversationStatusLabel(conversation), c.label);
  EXPECT_EQ(conversationSecondLine(conversation), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TileTest,
    ::testing::Values(TileCase{"Waiting", ConversationStatus::waiting, ConversationKind::chat,
                               std::nullopt, "Which **time**?", "Your turn", "Which time?"},
                      TileCase{"WorkingWithActivity", ConversationStatus::working,
                               ConversationKind::chat, "Searching flights", "Old news", "Working",
                               "Searching flights"},
                      TileCase{"WorkingWithBlankActivity", ConversationStatus::working,
                               ConversationKind::chat, "  ", "Old [news](https://example.com)",
                               "Working", "Old news"},
                      TileCase{"WorkingWithNothing", ConversationStatus::working,
                               ConversationKind::chat, std::nullopt, std::nullopt, "Working", ""},
                      TileCase{"IdleRoutine", ConversationStatus::idle, ConversationKind::routine,
                               std::nullopt, "Done", "Routine", "Done"},
                      TileCase{"IdleChat", ConversationStatus::idle, ConversationKind::chat,
                               std::nullopt, "Done", std::nullopt, "Done"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConversationsScreenRows, EnterInTurnUntilTheThirteenth) {
  using std::chrono::milliseconds;
  // The entrance is 350 ms plus 60 ms per index up to index 12: 350 + 60 = 410 and 350 + 12 * 60 =
  // 1070. Index 19 would come to 1490 without the limit and stays at 1070.
  EXPECT_EQ(ConversationsScreen::rowEntrance(0), milliseconds(350));
  EXPECT_EQ(ConversationsScreen::rowEntrance(1), milliseconds(410));
  EXPECT_EQ(ConversationsScreen::rowEntrance(12), milliseconds(1070));
  EXPECT_EQ(ConversationsScreen::rowEntrance(19), milliseconds(1070));
}

}  // namespace
