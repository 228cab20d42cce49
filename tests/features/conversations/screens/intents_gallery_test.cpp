// The intents list, a new intent and an intent's group thread in the light and the dark theme,
// against their references. Set BRIVO_GALLERY_PNG to a path prefix to save the pictures.
#include <QPainter>
#include <algorithm>

#include "core/design/app_theme.h"
#include "core/design/contrast.h"
#include "core/design/text_style.h"
#include "features/conversations/intents/being_handled_view.h"
#include "features/conversations/intents/group_tab_bar.h"
#include "features/conversations/intents/group_top_bar.h"
#include "features/conversations/presentation/screens/intents_screen.h"
#include "features/conversations/presentation/screens/thread_screen.h"
#include "thread_screen_fixture.h"

namespace {

using IntentsGallery = ScreenOverServiceFixture;

// An intent's emoji stands out from its disc whatever its own colours: along every row of the
// glyph, its left edge meets a mark that reads on the disc. The white plate of 🍽 on the light
// theme's pale disc did not.
TEST(IntentEmojiLook, EveryEmojiEdgeReadsOnTheDisc) {
  // Each of the two themes is paired with each of the two emoji, so the body runs four times, with
  // a fresh host widget each time.
  for (const AppTheme& theme : {AppTheme::light(), AppTheme::dark()}) {
    for (const QString& emoji : {QStringLiteral("\U0001F37D\uFE0F"), QStringLiteral("🗾")}) {
      QWidget host;
      theme.applyTo(&host);
      // The host owns the avatar and sits on the stack, so both go away at the end of the pass.
      auto* avatar = new IntentEmojiAvatar(emoji, 36, &host);
      const QImage shot = avatar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
      // A second picture holds the bare glyph on a transparent ground. It has the same pixel size
      // as the grab, so (x, y) names the same spot in both.
      QImage alone(shot.size(), QImage::Format_ARGB32);
      alone.fill(Qt::transparent);
      {
        // The painter has a block of its own, so it has finished with the picture before the scan
        // reads any pixels.
        QPainter p(&alone);
        // The grab is in device pixels while the glyph is laid out in a 36 by 36 logical square.
        // At a ratio of 2 the picture is 72 pixels wide and this scale makes the glyph fill it
        // alike.
        p.scale(shot.devicePixelRatio(), shot.devicePixelRatio());
        // The font size and the centring have to agree with how the avatar draws its emoji. If
        // they drift apart, the edges found here no longer lie on the glyph in the grab.
        p.setFont(TextStyle{.size = 36 * 0.45}.font());
        p.drawText(QRectF(0, 0, 36, 36), Qt::AlignCenter, emoji);
      }
      const QColor disc = theme.palette->cardHigh;
      int rows = 0;
      int faint = 0;
      for (int y = 0; y < alone.height(); ++y) {
        // The scan stops at the first pixel from the left that is more than half opaque, so faint
        // antialiasing does not count as the edge. -1 means the row has no glyph.
        int edge = -1;
        for (int x = 0; x < alone.width() && edge < 0; ++x)
          if (qAlpha(alone.pixel(x, y)) > 128) edge = x;
        // This skips blank rows, where the edge is -1, and also edges at 0 or 1, where edge - 2
        // would fall outside the picture.
        if (edge < 2) continue;
        ++rows;
        // 1 is the contrast of a colour with itself, the lowest there is, so any mark that differs
        // from the disc raises it.
        double best = 1;
        // The edge pixel and the two to its left are tried and the best one counts. A pale glyph
        // can therefore pass through a darker rim drawn just around it.
        for (int x = edge - 2; x <= edge; ++x)
          best = std::max(best, contrastRatio(QColor(shot.pixel(x, y)), disc));
        if (best < 3.0) ++faint;
      }
      // Without this, a font that draws nothing would pass: no rows would give no faint rows, and
      // 0 <= 0 holds.
      EXPECT_GT(rows, 10);
      // About one row in ten may be faint. The division drops the remainder, so 25 rows allow 2
      // faint ones and 11 rows allow 1.
      EXPECT_LE(faint, rows / 10) << (theme.brightness == Brightness::dark ? "dark " : "light ")
                                  << emoji.toStdString();
    }
  }
}

TEST_F(IntentsGallery, TheListOfIntents) {
  // The three conversations differ in what they carry: a count of things needed with a last
  // message, a working status with a category, and a bare title with a last message. Their times
  // fall a minute apart, which leaves no ties in the order.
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
  // No status and no emoji are given here, so this row shows how the list looks when those fields
  // are missing.
  store.addConversation({{"id", "c3"},
                         {"title", "Get fit"},
                         {"lastMessage", "Three runs a week"},
                         {"updatedAt", "2026-03-05T08:01:00.000Z"}});
  startWindow();
  auto* screen = showInShell(new IntentsScreen(*container), true);
  // The pictures wait for the loaded list; taken sooner, they could catch the screen before the
  // rows arrive.
  ASSERT_TRUE(runUntil([&] { return screen->shownState() == "list"; }));
  shootBothThemes("intents");
}

TEST_F(IntentsGallery, ANewIntent) {
  startWindow();
  // With no outcome passed in, the field starts empty, so the picture shows the screen before
  // anything is typed or chosen.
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
  // The screen is built directly and not reached by navigating, so the test sets the current route
  // itself, before the screen exists.
  navigator->where = "/intents/c1";
  auto* screen = showInShell(new IntentDetailScreen(*container, QStringLiteral("c1")), true);
  settle("c1");
  settleUi();
  // Checked before the pictures are taken, so a thread that falls back to the layout without a
  // group bar fails here with a clear reason and not as a picture mismatch.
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
  // Both pairs hold plain C strings and so have one type, which the braced list needs to be looped
  // over.
  for (const auto& [id, text] :
       {std::pair{"a1", "Opened toit.in"}, std::pair{"a2", "Picked Friday, 8:00 pm for four"}})
    store.addMessage({{"id", id},
                      {"conversationId", "c1"},
                      {"role", "activity"},
                      {"text", text},
                      {"createdAt", "2026-03-05T08:02:00.000Z"}});
  // The message text is empty, so what the card shows has to come from the nested card object. It
  // is pending, so the handled tab below still has it to answer.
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
  // The tab's fill runs on the test's clock. Moving it by the whole duration lets the picture show
  // the finished state and not a frame of the change.
  clock->advance(GroupTabBar::kTabChange);
  settleUi();
  shootBothThemes("intents-handled");
}

}  // namespace
