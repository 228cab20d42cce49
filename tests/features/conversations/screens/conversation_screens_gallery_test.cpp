// The thread screen and the conversations screen in the light and the dark theme, against their
// references. Set BRIVO_GALLERY_PNG to a path prefix to save the pictures for a look.
#include <QImage>
#include <algorithm>

#include "fake_call_routes.h"
#include "features/calls/parts/call_result_card.h"
#include "features/conversations/presentation/screens/conversations_screen.h"
#include "features/conversations/presentation/screens/thread_screen.h"
#include "features/conversations/thread/conversation_list_view.h"
#include "features/conversations/thread/thread_frame.h"
#include "features/conversations/thread/thread_view.h"
#include "gallery_images.h"
#include "snapshot.h"
#include "thread_screen_fixture.h"

namespace {

// Minutes are counted from 08:00 UTC on 5 March 2026, so at(5) gives 2026-03-05T08:05:00.000Z and
// at(-60 * 24) gives 08:00 on 4 March. Fixed times give the stored data the same dates on every
// run, which pictures compared with references need.
std::string at(int minute) {
  return QDateTime(QDate(2026, 3, 5), QTime(8, 0), QTimeZone::utc())
      .addSecs(minute * 60)
      .toString(Qt::ISODateWithMs)
      .toStdString();
}

class ConversationScreensGallery : public ScreenOverServiceFixture {
 protected:
  // The conversation id is fixed to c1, so a test that uses this must also give its conversation
  // the id c1 and open the ThreadScreen on it.
  void addMessage(const std::string& id, const std::string& role, const std::string& text,
                  int minute) {
    store.addMessage({{"id", id},
                      {"conversationId", "c1"},
                      {"role", role},
                      {"text", text},
                      {"createdAt", at(minute)}});
  }
};

TEST_F(ConversationScreensGallery, AShortThreadWhileBrivoWorks) {
  // The working status with its activity line is what the test relies on for a thinking row at the
  // end of the thread; the ASSERT before the pictures checks that it came.
  store.addConversation({{"id", "c1"},
                         {"title", "Dinner on Saturday"},
                         {"status", "working"},
                         {"category", "food"},
                         {"activity", "Checking tables at Toit"},
                         {"updatedAt", at(5)}});
  addMessage("u1", "user", "Book a table for two on Saturday night", 1);
  // One reply carries bold text, a numbered list, inline code and a link, so a single picture
  // shows how each of them is drawn.
  addMessage("a1", "assistant",
             "Here are **three** places with a table free:\n\n1. Toit — 8 pm\n2. Farmlore — "
             "7:30 pm\n3. Dyu Art Cafe — 9 pm\n\nSay `book 1` or see [the "
             "menus](https://example.com/menus).",
             2);
  addMessage("n1", "system", "Brivo paused while you were away", 3);
  addMessage("u2", "user", "The first one, at 8", 4);
  // Three activity messages follow each other with no other role between them, and the first two
  // share minute 5, so the picture also covers steps with equal times.
  addMessage("s1", "activity", "Searching: Toit Indiranagar table for two", 5);
  addMessage("s2", "activity", "Opening: https://www.toit.example/book", 5);
  addMessage("s3", "activity", "Checking: 8 pm availability", 6);
  startWindow();
  // The navigator is put on the thread's path before the screen is built, so the shell and the
  // screen agree on the place from the start.
  navigator->where = "/c/c1";
  auto* screen = showInShell(new ThreadScreen(*container, QStringLiteral("c1")), false);
  settle("c1");
  settleUi();
  // An ASSERT and not an EXPECT: without the thinking row as the last one the test stops here,
  // before a picture of the wrong state is compared.
  ASSERT_EQ(screen->pane()->model()->rows().last().key, kThinkingKey);
  shootBothThemes("thread");
}

// A call's conversation: the outcome of an earlier call drawn as its card, and the running call
// where the working row would be.
class CallThreadGallery : public ConversationScreensGallery {
 protected:
  // Built from store and feed, which are ready by then because base class members are constructed
  // before those of the derived class.
  FakeCalls calls{store, feed};
  // The base sets up first and the call routes are added after it, still ahead of the test body,
  // so they are in place before startWindow.
  void SetUp() override {
    ConversationScreensGallery::SetUp();
    installCallRoutes(service, calls);
  }
};

TEST_F(CallThreadGallery, AnOutcomeAndARunningCall) {
  // The conversation is idle, so the last row has to come from the ringing call and not from a
  // working status.
  store.addConversation(
      {{"id", "c1"}, {"title", "Calls with Asha"}, {"status", "idle"}, {"updatedAt", at(20)}});
  addMessage("u1", "user", "Call Asha and ask if Saturday dinner at 8 still works", 1);
  // Unlike the messages made with addMessage this one has a title, so it is stored directly. Its
  // time, minute 10, lies after the end of the call k1 at minute 6.
  store.addMessage({{"id", "a1"},
                    {"conversationId", "c1"},
                    {"role", "assistant"},
                    {"title", "Call with Asha"},
                    {"text", "Asha can come."},
                    {"createdAt", at(10)}});
  addMessage("u2", "user", "Then ring Olive Bistro and move our table to 8:30", 12);
  // A completed call with a duration, a summary and an end time, tied to the thread by its
  // conversationId. It runs from minute 5 to 6, between the request at minute 1 and the
  // assistant's message at minute 10.
  calls.addCall({{"id", "k1"},
                 {"callerName", "Asha"},
                 {"status", "completed"},
                 {"durationSeconds", 31},
                 {"conversationId", "c1"},
                 {"summary", "Asha can make Saturday dinner, but asks to move it to 8:30."},
                 {"startedAt", at(5)},
                 {"endedAt", at(6)}});
  // The call the user asked for next, to the restaurant, still ringing under the ask.
  calls.addCall({{"id", "k2"},
                 {"callerName", "Olive Bistro"},
                 {"status", "ringing"},
                 {"conversationId", "c1"},
                 {"startedAt", at(20)}});
  startWindow();
  navigator->where = "/c/c1";
  auto* screen = showInShell(new ThreadScreen(*container, QStringLiteral("c1")), false);
  settle("c1");
  // Two things must both have arrived: the live call as the last row, and a result card that holds
  // its call. A card can exist before its call is there, so finding the widget is not enough. The
  // isEmpty test comes first because last() must not be called on an empty list.
  ASSERT_TRUE(runUntil([&] {
    const auto rows = screen->pane()->model()->rows();
    auto* card = screen->findChild<CallResultCard*>();
    return !rows.isEmpty() && rows.last().kind == ThreadRow::Kind::liveCall && card &&
           card->call().has_value();
  }));
  settleUi();
  shootBothThemes("thread-call");
}

TEST_F(ConversationScreensGallery, TheConversationsList) {
  // The four conversations differ in what their rows have to draw: working with an activity,
  // waiting with bold text in the last message, a routine, and an empty title. Their ages differ
  // too, from minute 5 of the base day back to 3 February, thirty days before it.
  store.addConversation({{"id", "c1"},
                         {"title", "Dinner on Saturday"},
                         {"status", "working"},
                         {"activity", "Checking tables at Toit"},
                         {"updatedAt", at(5)}});
  store.addConversation({{"id", "c2"},
                         {"title", "Flight to Goa"},
                         {"status", "waiting"},
                         {"lastMessage", "Which seat do you want: **window** or aisle?"},
                         {"updatedAt", at(-60 * 24)}});
  store.addConversation({{"id", "c3"},
                         {"title", "Morning brief"},
                         {"kind", "routine"},
                         {"lastMessage", "Three meetings today and rain after 4 pm."},
                         {"updatedAt", at(-60 * 24 * 3)}});
  store.addConversation({{"id", "c4"},
                         {"title", ""},
                         {"lastMessage", "Done: your electricity bill is paid."},
                         {"updatedAt", at(-60 * 24 * 30)}});
  startWindow();
  auto* screen = showInShell(new ConversationsScreen(*container), true);
  ASSERT_TRUE(runUntil([&] { return screen->shownState() == "list"; }));
  // The count is checked apart from the state, since the list state alone does not tell that all
  // four rows are there.
  ASSERT_EQ(screen->rowIds().size(), 4);
  // The rows enter once the list is first shown, a turn of the event loop after it is put up.
  ASSERT_TRUE(runUntil([&] { return screen->list() && screen->list()->isVisible(); }));
  // Row entrances end at 350 ms plus 60 ms for each row above, so the fourth is done at 350 + 3 *
  // 60 = 530 ms. Without this step the picture would catch rows on their way in.
  clock->advance(std::chrono::seconds(2));  // every row has entered
  shootBothThemes("conversations");
}

TEST_F(ConversationScreensGallery, NoConversationsYet) {
  // The store is left without conversations, which is all the empty state needs.
  startWindow();
  auto* screen = showInShell(new ConversationsScreen(*container), true);
  ASSERT_TRUE(runUntil([&] { return screen->shownState() == "empty"; }));
  shootBothThemes("conversations-empty");
}

TEST_F(ConversationScreensGallery, TheListCouldNotLoad) {
  // Queued before the window starts, so that the screen's first load is the request that gets the
  // 500.
  service.enqueue("GET", "/v1/conversations",
                  FakeService::Response::json(
                      500, R"({"error":{"message":"Brivo is having a moment. Try again soon."}})"));
  startWindow();
  auto* screen = showInShell(new ConversationsScreen(*container), true);
  ASSERT_TRUE(runUntil([&] { return screen->shownState() == "error"; }));
  shootBothThemes("conversations-error");
}

}  // namespace
