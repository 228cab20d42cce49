// The thread list in the light and the dark theme. Set BRIVO_GALLERY_PNG to a path prefix to save
// the picture (prefix-thread-list.png) for a look.
#include "core/design/app_theme.h"
#include "gallery_images.h"
#include "thread_list_fixture.h"

namespace {

// Fills one list with rows of different kinds and draws it in both themes, checking that neither
// picture is nearly empty.
TEST_F(ThreadListFixture, GalleryOfRows) {
  Conversation working;
  working.id = "c1";
  working.status = ConversationStatus::working;
  working.activity = "Checking tables at Toit for Saturday";
  Message failed =
      message("f", MessageRole::user, "And a cake, please", 9).withDelivery(Delivery::failed);
  Message sending = message(Message::localIdFor("s"), MessageRole::user, "Make it 8 pm", 10)
                        .withDelivery(Delivery::sending);
  // The rows go straight to the model: show() takes only messages, and these begin with a
  // load-older row and end with a status row.
  QList<ThreadRow> rows{{.kind = ThreadRow::Kind::loadOlder, .key = kLoadOlderKey}};
  for (const Message& m :
       {message("u1", MessageRole::user, "Book a table for two on Saturday night", 1),
        message("a1", MessageRole::assistant,
                "Here are **three** places with a table free:\n\n1. Toit — 8 pm\n2. Farmlore — "
                "7:30 pm\n3. Dyu Art Cafe — 9 pm\n\nSay `book 1` or see [the "
                "menus](https://example.com/menus).",
                2),
        message("n1", MessageRole::system, "Brivo paused while you were away", 3),
        message("act", MessageRole::activity, "Opened opentable.com and searched for Toit", 4),
        failed, sending})
    rows.push_back({.kind = ThreadRow::Kind::message, .key = m.id, .message = m});
  rows.push_back({.kind = ThreadRow::Kind::status, .key = kThinkingKey, .conversation = working});
  model.setRows(rows);
  settle();
  settle();

  // Unset, the variable gives an empty string: the checks below still run, but nothing is saved.
  const QString out = QString::fromLocal8Bit(qgetenv("BRIVO_GALLERY_PNG"));
  QImage shots[2];
  for (int i = 0; i < 2; ++i) {
    const AppTheme theme = i == 0 ? AppTheme::light() : AppTheme::dark();
    // The same window and rows are themed again, so the list settles before the grab, or the
    // picture could still show the theme before.
    theme.applyTo(window.get());
    settle();
    settle();
    shots[i] = window->grab().toImage();
    // Measured against each theme's own background, since with one fixed colour the other theme's
    // empty window could count as drawn.
    EXPECT_GT(inkShare(shots[i], theme.palette->background), 0.03);
  }
  if (!out.isEmpty()) sideBySide(shots[0], shots[1]).save(out + "-thread-list.png");
}

}  // namespace
