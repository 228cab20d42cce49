// The intents list, a new intent and an intent's group thread in the light and the dark theme,
// against their references. Set BRIVO_GALLERY_PNG to a path prefix to save the pictures.
#include "features/conversations/intents/being_handled_view.h"
#include "features/conversations/intents/group_tab_bar.h"
#include "features/conversations/intents/group_top_bar.h"
#include "features/conversations/presentation/screens/intents_screen.h"
#include "features/conversations/presentation/screens/thread_screen.h"
#include "thread_screen_fixture.h"

namespace {

using IntentsGallery = ScreenOverServiceFixture;

TEST_F(IntentsGallery, TheListOfIntents) {
  store.addConversation({{"id", "c1"},
                         {"title", "Dad's birthday"},
                         {"status", "waiting"},
                         {"needsYou", 2},
                         {"emoji", "🎂"},
                         {"lastMessage", "Pick one of the two cakes"},
                         {"updatedAt", "2026-03-05T08:03:00.000Z"}});
  store.addConversation({{"id", "c2"},
                         {"title", "Plan our Japan trip"},
                         {"status", "working"},
                         {"emoji", "🗾"},
                         {"category", "travel"},
                         {"updatedAt", "2026-03-05T08:02:00.000Z"}});
  store.addConversation({{"id", "c3"},
                         {"title", "Get fit"},
                         {"lastMessage", "Three runs a week"},
                         {"updatedAt", "2026-03-05T08:01:00.000Z"}});
  startWindow();
  auto* screen = showInShell(new IntentsScreen(*container), true);
  ASSERT_TRUE(runUntil([&] { return screen->shownState() == "list"; }));
  shootBothThemes("intents");
}

TEST_F(IntentsGallery, ANewIntent) {
  startWindow();
  showInShell(new NewIntentScreen(*container, std::nullopt), true);
  shootBothThemes("intents-new");
}

TEST_F(IntentsGallery, AnIntentsGroupThread) {
  store.addConversation(
      {{"id", "c1"}, {"title", "Japan trip"}, {"status", "working"}, {"emoji", "🗾"}});
  store.addMessage({{"id", "m1"},
                    {"conversationId", "c1"},
                    {"role", "user"},
                    {"text", "Find us flights to Tokyo in April"},
                    {"createdAt", "2026-03-05T08:01:00.000Z"}});
  store.addMessage({{"id", "m2"},
                    {"conversationId", "c1"},
                    {"role", "assistant"},
                    {"text", "Two good options, both direct. See https://example.com/flights"},
                    {"createdAt", "2026-03-05T08:01:00.000Z"}});
  startWindow();
  navigator->where = "/intents/c1";
  auto* screen = showInShell(new IntentDetailScreen(*container, QStringLiteral("c1")), true);
  settle("c1");
  settleUi();
  ASSERT_NE(screen->thread()->pane()->groupBar(), nullptr);
  shootBothThemes("intents-thread");
}

TEST_F(IntentsGallery, CardsAndStepsOfAGroupThread) {
  store.addConversation(
      {{"id", "c1"}, {"title", "Dinner on Friday"}, {"status", "waiting"}, {"emoji", "🍽"}});
  store.addMessage({{"id", "m1"},
                    {"conversationId", "c1"},
                    {"role", "user"},
                    {"text", "Book a table for four at Toit on Friday"},
                    {"createdAt", "2026-03-05T08:01:00.000Z"}});
  for (const auto& [id, text] :
       {std::pair{"a1", "Opened toit.in"}, std::pair{"a2", "Picked Friday, 8:00 pm for four"}})
    store.addMessage({{"id", id},
                      {"conversationId", "c1"},
                      {"role", "activity"},
                      {"text", text},
                      {"createdAt", "2026-03-05T08:02:00.000Z"}});
  store.addMessage({{"id", "k1"},
                    {"conversationId", "c1"},
                    {"role", "card"},
                    {"text", ""},
                    {"createdAt", "2026-03-05T08:03:00.000Z"},
                    {"card",
                     {{"kind", "approval"},
                      {"status", "pending"},
                      {"title", "Book the table for Friday at 8?"}}}});
  startWindow();
  navigator->where = "/intents/c1";
  auto* screen = showInShell(new IntentDetailScreen(*container, QStringLiteral("c1")), true);
  settle("c1");
  settleUi();
  ThreadPane* pane = screen->thread()->pane();
  // The card under its "BRIVO" name row in the conversation.
  shootBothThemes("intents-thread-card");
  pane->setTab(GroupTab::handled);
  clock->advance(GroupTabBar::kTabChange);
  settleUi();
  shootBothThemes("intents-handled");
}

}  // namespace
