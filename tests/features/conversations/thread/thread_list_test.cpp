// The thread list: its model's changes, the view that lays out only what is in view, the rows
// and the follower that decides where the list scrolls.
#include <QAccessible>
#include <QSignalSpy>

#include "features/conversations/thread/message_row_layout.h"
#include "features/media/presentation/widgets/media_thumbnails.h"
#include "thread_list_fixture.h"

namespace {

using Role = MessageRole;

QList<ThreadRow> rowsOf(const QStringList& keys, const QString& changedKey = {}) {
  QList<ThreadRow> rows;
  for (const QString& key : keys) {
    Message m;
    m.id = key;
    m.role = Role::assistant;
    m.text = key == changedKey ? "changed" : "text";
    rows.push_back({.kind = ThreadRow::Kind::message, .key = key, .message = m});
  }
  return rows;
}

TEST(ThreadListModel, AnnouncesOnlyWhatChanged) {
  ThreadListModel model;
  model.setRows(rowsOf({"b", "c", "d"}));
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

  model.setRows(rowsOf({"b", "c", "d", "e"}));  // a new message
  ASSERT_EQ(inserted.size(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 3);
  model.setRows(rowsOf({"a", "b", "c", "d", "e"}));  // an older page
  ASSERT_EQ(inserted.size(), 2);
  EXPECT_EQ(inserted[1][1].toInt(), 0);
  model.setRows(rowsOf({"a", "b", "d", "e"}));  // one gone
  ASSERT_EQ(removed.size(), 1);
  EXPECT_EQ(removed[0][1].toInt(), 2);
  EXPECT_TRUE(changed.isEmpty());

  model.setRows(rowsOf({"a", "b", "d", "e"}, "d"));  // one row's text
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), 2);
  EXPECT_TRUE(model.updateRow(rowsOf({"e"}, "e")[0]));  // a streamed piece
  ASSERT_EQ(changed.size(), 2);
  EXPECT_EQ(changed[1][0].toModelIndex().row(), 3);
  EXPECT_EQ(inserted.size(), 2);
  EXPECT_EQ(removed.size(), 1);
  EXPECT_TRUE(reset.isEmpty());
  EXPECT_EQ(model.indexOfKey("e"), 3);
}

TEST_F(ThreadListFixture, TenThousandMessagesLayOutOnlyWhatIsInViewAndAStreamedPieceOneRow) {
  QList<Message> many;
  for (int i = 0; i < 10000; ++i)
    many.push_back(message(QString("m%1").arg(i), i % 2 ? Role::assistant : Role::user,
                           QString("Message %1 with **some** words").arg(i), i));
  show(many);
  const qint64 first = view->layoutCount();
  EXPECT_GT(first, 5);
  EXPECT_LT(first, 60);
  const QRectF above = *view->rowRect("m9998");

  ThreadRow streamed{.kind = ThreadRow::Kind::message,
                     .key = "m9999",
                     .message = many.back().withText(lines(3)),
                     .streaming = true};
  model.updateRow(streamed);
  settle();
  EXPECT_EQ(view->layoutCount(), first + 1);
  // The reply grew at the newest end: what lies above it moved up by as much.
  const qreal grew = view->rowRect("m9999")->height();
  EXPECT_GT(grew, 60);
  EXPECT_LT(view->rowRect("m9998")->top(), above.top());

  // Scrolling towards older rows lays those out without moving a row already in view.
  view->jumpTo(3000);
  view->layoutNow();
  const QString kept = [&] {
    for (int i = 9999; i >= 0; --i)
      if (const auto r = view->rowRect(QString("m%1").arg(i));
          r && r->top() > 200 && r->bottom() < 700 && view->isLaidOut(QString("m%1").arg(i)))
        return QString("m%1").arg(i);
    return QString();
  }();
  ASSERT_FALSE(kept.isEmpty());
  const QRectF before = *view->rowRect(kept);
  view->jumpTo(3400);
  view->layoutNow();
  EXPECT_DOUBLE_EQ(view->rowRect(kept)->top(), before.top() + 400);
  EXPECT_LE(view->cachedLayouts(), ThreadView::kCacheCap);
}

TEST_F(ThreadListFixture, RowsNearTheViewAreLaidOutAheadAFewAtATimeWhileTheLoopIsIdle) {
  QList<Message> many;
  for (int i = 0; i < 60; ++i)
    many.push_back(message(QString("m%1").arg(i), Role::assistant, lines(20), i));
  show(many);
  const auto laidOut = [&] {
    int n = 0;
    for (const Message& m : many) n += view->isLaidOut(m.id) ? 1 : 0;
    return n;
  };
  const int inView = laidOut();
  // The newest rows fill the view; the one above them waits for the loop to be idle.
  const QString above = QString("m%1").arg(many.size() - 1 - inView);
  EXPECT_FALSE(view->isLaidOut(above));

  // One idle turn lays out a bounded amount of text, nearest first.
  ASSERT_TRUE(clock->advanceToNext());
  const int afterOne = laidOut() - inView;
  EXPECT_TRUE(view->isLaidOut(above));
  EXPECT_GE(afterOne, 1);
  EXPECT_LE(afterOne, 1 + ThreadView::kAheadText / many.first().text.size());
  EXPECT_LT(afterOne, ThreadView::kAheadRows);
  // Turn after turn, up to the rows ahead on each side (none below the newest).
  advance(100);
  EXPECT_EQ(laidOut(), inView + ThreadView::kAheadRows);
  EXPECT_EQ(clock->pendingCount(), 0);

  // A screen up, the rows that come into view are ready: the frame lays out none.
  const qint64 layouts = view->layoutCount();
  view->jumpTo(view->offset() + view->viewportExtent());
  view->layoutNow();
  EXPECT_EQ(view->layoutCount(), layouts);
  // And the rows beyond are laid out ahead again.
  advance(100);
  EXPECT_GT(view->layoutCount(), layouts);
  EXPECT_EQ(clock->pendingCount(), 0);
}

TEST_F(ThreadListFixture, APinnedListFollowsAndALongReplyStopsWithItsTopAt30Percent) {
  makeFollower();
  QList<Message> thread;
  for (int i = 0; i < 30; ++i)
    thread.push_back(message(QString("m%1").arg(i), Role::assistant, "Short", i));
  show(thread);
  EXPECT_EQ(view->offset(), 0);

  thread.push_back(message("reply", Role::assistant, "A short reply", 40));
  show(thread);
  animate();
  EXPECT_EQ(view->offset(), 0);
  EXPECT_TRUE(autoscroll->pinned());

  thread.push_back(message("long", Role::assistant, lines(40), 41));
  show(thread);
  animate();
  const qreal viewport = view->viewportExtent();
  EXPECT_NEAR(view->rowRect("long")->top(), 0.3 * viewport, 1.5);
  EXPECT_FALSE(autoscroll->pinned());

  // It grows on: its top holds its place.
  thread.back() = thread.back().withText(lines(50));
  show(thread);
  animate();
  EXPECT_NEAR(view->rowRect("long")->top(), 0.3 * viewport, 1.5);
}

struct AwayCase {
  qreal away;
  bool follows;
};

class AwayFromLatest : public ThreadListFixture, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(AwayFromLatest, BeyondEightyPixelsHoldsPlaceAndOffersTheJump) {
  makeFollower();
  QList<Message> thread;
  for (int i = 0; i < 40; ++i)
    thread.push_back(message(QString("m%1").arg(i), Role::assistant, "Short", i));
  show(thread);
  // The reader scrolls up and lets go.
  QWheelEvent wheel(QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)),
                    QPoint(0, int(GetParam().away)), QPoint(0, 0), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(view->viewport(), &wheel);
  settle();
  ASSERT_DOUBLE_EQ(view->offset(), GetParam().away);
  EXPECT_EQ(ThreadAutoscroll::awayFromLatest(view->offset()), !GetParam().follows);
  const QRectF seen = *view->rowRect("m30");

  thread.push_back(message("new", Role::assistant, "Something new", 50));
  show(thread);
  animate();
  if (GetParam().follows) {
    EXPECT_EQ(view->offset(), 0);
  } else {
    EXPECT_DOUBLE_EQ(view->rowRect("m30")->top(), seen.top());
    // Sending a message brings the list back to it.
    thread.push_back(message(Message::localIdFor("x1"), Role::user, "Hello", 51));
    show(thread);
    animate();
    EXPECT_EQ(view->offset(), 0);
    EXPECT_TRUE(autoscroll->pinned());
  }
}

INSTANTIATE_TEST_SUITE_P(Threshold, AwayFromLatest,
                         ::testing::Values(AwayCase{81, false}, AwayCase{80, true}));

TEST_F(ThreadListFixture, OpeningAtTheStartOfAShortThreadRetriesThreeTimesThenShowsIt) {
  makeFollower(true);
  show({message("a", Role::user, "Hi"), message("b", Role::assistant, "Hello")});
  for (int i = 0; i < 5; ++i) settle();
  EXPECT_EQ(autoscroll->attempts(), 3);
  EXPECT_EQ(placedCalls, 1);
  EXPECT_TRUE(autoscroll->placed());
}

TEST_F(ThreadListFixture, OpeningAtTheStartOfALongThreadShowsTheOldestMessage) {
  makeFollower(true);
  QList<Message> thread;
  for (int i = 0; i < 60; ++i)
    thread.push_back(message(QString("m%1").arg(i), Role::assistant, "Short", i));
  show(thread);
  for (int i = 0; i < 3; ++i) settle();
  EXPECT_EQ(placedCalls, 1);
  EXPECT_EQ(view->offset(), view->maxExtent());
  EXPECT_GE(view->rowRect("m0")->top(), 0);
}

struct RowCase {
  const char* name;
  Message message;
  bool drawn;
  qreal opacity;
  bool retry;
  bool selectable;
};

Message with(Message m, Delivery delivery) { return m.withDelivery(delivery); }

TEST_F(ThreadListFixture, RowsByRoleAndDelivery) {
  const Message user = message("u", Role::user, "Book a table for two");
  const RowCase cases[] = {
      {"blank assistant text", message("a", Role::assistant, "   "), false, 1, false, false},
      {"assistant text", message("a", Role::assistant, "**Done.**"), true, 1, false, true},
      {"user delivered", user, true, 1, false, true},
      {"user sending", with(user, Delivery::sending), true, 0.7, false, true},
      {"user transcribing", with(user, Delivery::transcribing), true, 0.7, false, false},
      {"user failed", with(user, Delivery::failed), true, 1, true, true},
      {"blank system note", message("s", Role::system, " "), false, 1, false, false},
      {"system note", message("s", Role::system, "Brivo joined"), true, 1, false, true},
  };
  const RowStyle style{.palette = AppPalette::light(), .clock = clock, .windowWidth = 480};
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto layout =
        layoutRow({.kind = ThreadRow::Kind::message, .key = "k", .message = c.message}, 448, style);
    EXPECT_EQ(layout->height() > 0, c.drawn);
    EXPECT_DOUBLE_EQ(layout->opacity(), c.opacity);
    EXPECT_EQ(layout->selectableText() != nullptr, c.selectable);
    bool retry = false;
    for (int y = 0; y < layout->height() && !retry; y += 2)
      for (int x = 0; x < 448 && !retry; x += 8)
        if (const auto hit = layout->hitAt(QPointF(x, y))) retry = hit->kind == RowHit::Kind::retry;
    EXPECT_EQ(retry, c.retry);
  }
  // A delivered message shows its time, one still sending does not.
  const auto delivered = layoutRow({.kind = ThreadRow::Kind::message, .message = user}, 448, style);
  const auto sending = layoutRow(
      {.kind = ThreadRow::Kind::message, .message = with(user, Delivery::sending)}, 448, style);
  EXPECT_GT(delivered->height(), sending->height());
}

TEST_F(ThreadListFixture, AssistiveTechnologyReadsEachRowAndAVoiceNoteAsSuch) {
  show({message("a", Role::assistant, "Which day suits you?"),
        with(message("u", Role::user, ""), Delivery::transcribing)});
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::List);
  ASSERT_EQ(list->childCount(), 2);
  QStringList names;
  for (int i = 0; i < list->childCount(); ++i) {
    QAccessibleInterface* row = list->child(i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(list->indexOfChild(row), i);
    names << row->text(QAccessible::Name);
  }
  EXPECT_EQ(names, QStringList({"Which day suits you?", "Voice note"}));
}

// Where a message's media go in its row, against its text: above the user's bubble in a chat,
// under the text otherwise, alone when there is no text.
enum class MediaPlace { above, below, alone };

struct MediaRowCase {
  const char* name;
  ThreadLayout layout;
  Message message;
  int tileSize;
  Qt::Alignment alignment;
  bool documentsApart;
  MediaPlace place;
  qreal opacity;
};

Message withMedia(Message m) {
  m.media = {MediaRef{"p1", "porch.png", "image/png", 1200, 800, 48000},
             MediaRef{"d1", "Quote.pdf", "application/pdf", 0, 0, 245760}};
  return m;
}

TEST_F(ThreadListFixture, AMessagesMediaTakeTheirPlaceInItsRow) {
  const Message user = withMedia(message("u", Role::user, "The porch, and their quote"));
  const Message reply = withMedia(message("a", Role::assistant, "Here is **the quote**."));
  const auto chat = ThreadLayout::chat;
  const auto group = ThreadLayout::group;
  const MediaRowCase cases[] = {
      {"chat user", chat, user, 96, Qt::AlignRight, false, MediaPlace::above, 1},
      {"chat user sending", chat, with(user, Delivery::sending), 96, Qt::AlignRight, false,
       MediaPlace::above, 0.7},
      {"chat user without words", chat, withMedia(message("u", Role::user, " ")), 96,
       Qt::AlignRight, false, MediaPlace::alone, 1},
      {"chat reply", chat, reply, 96, Qt::AlignLeft, true, MediaPlace::below, 1},
      {"chat reply without words", chat, withMedia(message("a", Role::assistant, "")), 96,
       Qt::AlignLeft, true, MediaPlace::alone, 1},
      {"group user", group, user, 72, Qt::AlignLeft, false, MediaPlace::below, 1},
      {"group reply", group, reply, 72, Qt::AlignLeft, true, MediaPlace::below, 1},
      {"group user without words", group, withMedia(message("u", Role::user, "")), 72,
       Qt::AlignLeft, false, MediaPlace::alone, 1},
  };
  for (const MediaRowCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RowStyle style{
        .palette = AppPalette::light(), .clock = clock, .windowWidth = 480, .layout = c.layout};
    const auto layout =
        layoutRow({.kind = ThreadRow::Kind::message, .key = "k", .message = c.message}, 448, style);
    ASSERT_TRUE(layout->media());
    const MediaBlock& block = *layout->media();
    EXPECT_EQ(block.tileSize, c.tileSize);
    EXPECT_EQ(block.alignment, c.alignment);
    EXPECT_EQ(block.documentsApart, c.documentsApart);
    EXPECT_DOUBLE_EQ(layout->opacity(), c.opacity);
    // The block is as high as the views laid over it at its width, and the row holds it.
    EXPECT_EQ(block.rect.height(),
              MediaThumbnails::heightFor(c.message.media, c.tileSize, c.documentsApart,
                                         int(block.rect.width())));
    EXPECT_GE(block.rect.left(), 0);
    EXPECT_LE(block.rect.right(), 448);
    EXPECT_LE(block.rect.bottom(), layout->height());
    const QRectF text = layout->selectableRect();
    switch (c.place) {
      case MediaPlace::above:
        EXPECT_EQ(block.rect.top(), 0);
        EXPECT_GT(text.top(), block.rect.bottom());
        break;
      case MediaPlace::below:
        ASSERT_NE(layout->selectableText(), nullptr);
        EXPECT_GT(block.rect.top(), text.top());
        break;
      case MediaPlace::alone:
        // No empty bubble: the row is the media, the name row above them in a group.
        EXPECT_EQ(layout->selectableText(), nullptr);
        if (c.layout == chat) {
          EXPECT_EQ(block.rect.top(), 0);
        }
        break;
    }
  }
  // Without media a row has no block.
  const RowStyle style{.palette = AppPalette::light(), .clock = clock, .windowWidth = 480};
  EXPECT_FALSE(layoutRow({.kind = ThreadRow::Kind::message,
                          .key = "k",
                          .message = message("u", Role::user, "Hello")},
                         448, style)
                   ->media());
}

TEST(SafeMarkdownDocument, ReadsNothingAndShowsOnlyHttpsPictures) {
  const QString text =
      "[![Menu](https://cdn.example.com/menu.png)](https://example.com/menu)\n\n"
      "![plain](http://example.com/a.png) ![local](file:///etc/passwd) "
      "<img src=\"https://example.com/b.png\"> ![ok](https://example.com/c.png)\n\n"
      "[a link](https://example.com/page)";
  SafeMarkdownDocument doc(text, QFont(), AppPalette::light());
  std::map<QUrl, std::optional<QString>> expected{
      {QUrl("https://cdn.example.com/menu.png"), QString("https://example.com/menu")},
      {QUrl("https://example.com/c.png"), std::nullopt}};
  EXPECT_EQ(doc.images(), expected);
  doc.setTextWidth(400);
  // The linked picture sits first: a tap on it opens its link, not the picture.
  EXPECT_EQ(doc.linkAt(QPointF(20, 20)), std::optional<QString>("https://example.com/menu"));
}

}  // namespace

namespace {

struct ClosedCase {
  const char* text;
  qsizetype end;
};

class ClosedMarkdown : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedMarkdown, EndsAfterTheLastBlankLineThatNothingContinues) {
  EXPECT_EQ(closedMarkdownEnd(QString::fromUtf8(GetParam().text)), GetParam().end);
}

INSTANTIATE_TEST_SUITE_P(Streaming, ClosedMarkdown,
                         ::testing::Values(ClosedCase{"One line still open", 0},
                                           ClosedCase{"Para one\n\nPara t", 10},
                                           ClosedCase{"Para one\n\n", 10},
                                           ClosedCase{"- a\n\n  more of a", 0},  // the item goes on
                                           ClosedCase{"Intro\n\n```\ncode\n\nmore code\n", 7},
                                           ClosedCase{"Intro\n\n```\ncode\n\n```\n\nAfter", 22}));

TEST_F(ThreadListFixture, AStreamedReplyOnceFinishedIsLaidOutAsAFreshOne) {
  Message reply = message("a1", MessageRole::assistant, "");
  const QString whole =
      "Here is the plan:\n\n1. Book Toit\n2. Order a cake\n\n```\nbook 1\n```\n\n"
      "Then [pay here](https://example.com/pay) and you are done.";
  show({message("u1", MessageRole::user, "Plan my evening")});
  model.setRows(
      {{.kind = ThreadRow::Kind::message, .key = "u1", .message = messages[0]},
       {.kind = ThreadRow::Kind::message, .key = "a1", .message = reply, .streaming = true}});
  for (qsizetype at = 0; at < whole.size(); at += 5) {
    reply.text = whole.left(at + 5);
    model.updateRow(
        {.kind = ThreadRow::Kind::message, .key = "a1", .message = reply, .streaming = true});
    view->layoutNow();
  }
  model.updateRow({.kind = ThreadRow::Kind::message, .key = "a1", .message = reply});
  view->layoutNow();
  const RowStyle style{.palette = AppPalette::of(view), .clock = clock, .windowWidth = 480};
  const auto fresh = layoutRow({.kind = ThreadRow::Kind::message, .key = "a1", .message = reply},
                               view->rowRect("a1")->width(), style);
  EXPECT_EQ(view->rowRect("a1")->height(), fresh->height());
  EXPECT_EQ(view->selectedText(), QString());
}

}  // namespace

TEST_F(ThreadListFixture, AViewAtRestKeepsOnlyTheLayoutsOfTheRowsAroundItAndOfTheNewestEnd) {
  QList<Message> many;
  for (int i = 0; i < 200; ++i)
    many.push_back(message(QString("m%1").arg(i), Role::assistant, lines(2), i));
  show(many);
  advance(100);
  const auto rowsInView = [&] {
    int count = 0;
    for (const Message& m : many)
      if (const auto r = view->rowRect(m.id); r && r->bottom() > 0 && r->top() < view->height())
        ++count;
    return count;
  };
  const int newestInView = rowsInView();
  ASSERT_GT(newestInView, 4);
  // A row between the newest end's rows (and those ahead of them) and where the view goes.
  const QString passed = QString("m%1").arg(199 - newestInView - ThreadView::kAheadRows - 2);
  ASSERT_TRUE(view->keepsLayout("m199"));

  // Scrolled up six screens, a screen a frame: the rows near the view keep their layouts while it
  // moves, and while it has not rested long enough.
  for (int i = 0; i < 6; ++i) {
    view->jumpTo(view->offset() + view->viewportExtent());
    view->layoutNow();
  }
  advance(100);
  const int moving = view->cachedLayouts();
  advance(ThreadView::kRestBeforeTrim.count() - 200);
  // A small move starts the rest again.
  view->jumpTo(view->offset() + 10);
  view->layoutNow();
  advance(ThreadView::kRestBeforeTrim.count() - 100);
  EXPECT_GE(view->cachedLayouts(), moving);

  // At rest, the rows in view and those ahead of it on either side keep theirs, and so do the
  // rows of the newest end with those ahead of them; the rows passed in between let go.
  advance(200);
  const int inView = rowsInView();
  EXPECT_FALSE(view->keepsLayout(passed));
  EXPECT_TRUE(view->isLaidOut(passed));
  EXPECT_TRUE(view->keepsLayout("m199"));
  EXPECT_TRUE(view->keepsLayout(QString("m%1").arg(200 - newestInView)));
  EXPECT_LE(view->cachedLayouts(), inView + newestInView + 3 * ThreadView::kAheadRows + 2);
  EXPECT_LT(view->cachedLayouts(), moving);
  EXPECT_EQ(clock->pendingCount(), 0);

  // Back at the newest end, the rows in view need no new layout.
  const qint64 layouts = view->layoutCount();
  view->jumpTo(0);
  view->layoutNow();
  EXPECT_EQ(view->layoutCount(), layouts);
}
