// The list's rows kept in step with a changing thread: every change builds only the rows it
// reaches, and the rows after any run of changes are the rows built afresh.
#include "features/conversations/thread/thread_rows_sync.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>
#include <random>

#include "core/utils/json.h"

namespace {

using SyncRole = MessageRole;

// Every message carries the same fixed creation time, so order comes from a message's place in the
// list and two runs of a test build equal rows.
Message message(const QString& id, SyncRole role, const QString& text) {
  Message m;
  m.id = id;
  m.conversationId = "c1";
  m.role = role;
  m.text = text;
  m.createdAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc());
  return m;
}

// The base message has no card, so the card is built apart and put into the optional afterwards.
// The answer, hint and task id stay at their defaults.
Message card(const QString& id, CardKind kind, CardStatus status) {
  Message m = message(id, SyncRole::card, "A card");
  MessageCard c;
  c.kind = kind;
  c.status = status;
  c.title = "Which time?";
  m.card = c;
  return m;
}

// The status goes in as the service's text and through the JSON parser, so tests can name it by a
// plain string.
Conversation conversation(const char* status) {
  return Conversation::fromJson(Json{{"id", "c1"}, {"status", status}});
}

// A chat of `count` messages: the user and the assistant in turn, with a card and a run of
// steps now and then.
ThreadState longThread(int count) {
  std::vector<Message> messages;
  for (int i = 0; i < count; ++i) {
    const QString id = QString("m%1").arg(i);
    // The two special cases never meet: the first matches numbers ending in 7, the second numbers
    // ending in 3. For i = 507, 507 % 50 is 7, so "m507" is a pending question card, which the
    // change cases rely on. Step lines are ten apart, so no two are neighbours and none fold
    // together.
    if (i % 50 == 7)
      messages.push_back(card(id, CardKind::question, CardStatus::pending));
    else if (i % 10 == 3)
      messages.push_back(message(id, SyncRole::activity, "Reading: the menu"));
    else
      messages.push_back(
          message(id, i % 2 ? SyncRole::assistant : SyncRole::user, "Message " + id));
  }
  ThreadState s;
  s.id = "c1";
  // A working conversation gets a closing row after the messages in the chat layout, so the last
  // message is the last row but one.
  s.conversation = conversation("working");
  s.messages = MessageList(std::move(messages));
  return s;
}

// The spies record from the moment they are built. Build this after the first update, or the
// signals of the initial fill are counted with those of the change under test.
struct RowChanges {
  QSignalSpy inserted;
  QSignalSpy removed;
  QSignalSpy changed;
  explicit RowChanges(ThreadListModel& model)
      : inserted(&model, &QAbstractItemModel::rowsInserted),
        removed(&model, &QAbstractItemModel::rowsRemoved),
        changed(&model, &QAbstractItemModel::dataChanged) {}
  // The first row of each insertion or removal, and each row whose data changed.
  static QList<int> firstRows(const QSignalSpy& spy) {
    // Insert and remove signals carry (parent, first, last), and the parent of a flat list is an
    // invalid index, so the row is read from the second argument. A data change carries a valid
    // top-left index, whose row is taken. A range of several rows gives one entry, its first row,
    // so a wider range than expected doesn't show here.
    QList<int> rows;
    for (const auto& args : spy)
      rows << (args[0].canConvert<QModelIndex>() && args[0].toModelIndex().isValid()
                   ? args[0].toModelIndex().row()
                   : args[1].toInt());
    return rows;
  }
};

// One change to the long thread and what the model may announce for it. An empty list is an
// expectation too: no signal of that kind may come.
struct ChangeCase {
  const char* name;
  std::function<void(ThreadState&)> change;
  // Rows announced, by index in the new rows.
  QList<int> inserted;
  QList<int> removed;
  QList<int> changed;
  // At most this many rows are built.
  qsizetype built;
};

class ThreadRowsSyncChange : public ::testing::TestWithParam<ChangeCase> {};

// The sync is filled once from the unchanged state, then given the changed one. The rows are
// compared with a full build, which catches a row left stale, while the build count and the
// signals catch work done on rows the change didn't reach.
TEST_P(ThreadRowsSyncChange, BuildsAndAnnouncesOnlyTheRowsItReaches) {
  const ChangeCase& c = GetParam();
  ThreadState state = longThread(1000);
  ThreadListModel model;
  ThreadRowsSync sync(model);
  sync.update(state, ThreadLayout::chat);
  ASSERT_EQ(model.rows(), threadRows(state, ThreadLayout::chat));
  // Taken before the change, because negative indexes in a case count from the old end.
  const int rowsBefore = model.rowCount();

  c.change(state);
  // The state is marked as a new revision here. The random changes further down leave the number
  // alone and must give the right rows as well.
  state.revision += 1;
  RowChanges changes(model);
  sync.update(state, ThreadLayout::chat);
  EXPECT_EQ(model.rows(), threadRows(state, ThreadLayout::chat));
  EXPECT_LE(sync.lastBuilt(), c.built);
  // With 1,001 rows before the change, -1 becomes 1000 and -2 becomes 999. Indexes from zero up
  // pass through unchanged.
  const auto shift = [&](QList<int> rows) {
    for (int& r : rows)
      if (r < 0) r += rowsBefore;
    return rows;
  };
  EXPECT_EQ(RowChanges::firstRows(changes.inserted), shift(c.inserted));
  EXPECT_EQ(RowChanges::firstRows(changes.removed), shift(c.removed));
  EXPECT_EQ(RowChanges::firstRows(changes.changed), shift(c.changed));
}

// 1,000 messages make 1,001 rows (each step line stands alone; the working row closes the list):
// message i is row i. Negative rows count from the end before the change.
INSTANTIATE_TEST_SUITE_P(
    Changes, ThreadRowsSyncChange,
    ::testing::Values(
        ChangeCase{"AReplyArrives",
                   [](ThreadState& s) {
                     // The reply takes index 1000 and pushes the working row to 1001. That row
                     // must move without being announced as changed or built anew as a second
                     // insertion.
                     s.messages = s.messages.appended(message("new", SyncRole::assistant, "Hello"));
                   },
                   {-1},
                   {},
                   {},
                   3},
        ChangeCase{"AStreamedPieceOfTheNewestReply",
                   [](ThreadState& s) {
                     // The newest message is m999, an assistant's reply since 999 is odd and
                     // matches neither special case. It's row 999, which is -2 counted from 1,001
                     // rows.
                     const qsizetype last = s.messages.size() - 1;
                     s.messages =
                         s.messages.replaced(last, s.messages.at(last).withText("Message m999!"));
                   },
                   {},
                   {},
                   {-2},
                   3},
        ChangeCase{"TwoStepLinesMakeOneRun",
                   [](ThreadState& s) {
                     // Both lines are added before the sync runs, so it sees one change. They
                     // follow an assistant's reply, start a run of their own and make a single new
                     // row at 1000.
                     s.messages = s.messages.appended(message("s1", SyncRole::activity, "Reading"));
                     s.messages = s.messages.appended(message("s2", SyncRole::activity, "Writing"));
                   },
                   {-1},
                   {},
                   {},
                   3},
        ChangeCase{"TheConversationGoesIdle",
                   [](ThreadState& s) { s.conversation = conversation("idle"); },
                   {},
                   {-1},
                   {},
                   2},
        ChangeCase{"ACardInTheMiddleIsAnswered",
                   [](ThreadState& s) {
                     // The message is copied, edited and put back with replaced(), which gives a
                     // new list. The id stays the same, so the row at 507 is expected to change in
                     // place, with no removal or insertion.
                     const qsizetype at = s.messages.indexOf("m507");
                     Message answered = s.messages.at(at);
                     MessageCard card = *answered.card;
                     card.status = CardStatus::answered;
                     answered.card = card;
                     s.messages = s.messages.replaced(at, answered);
                   },
                   {},
                   {},
                   {507},
                   3},
        ChangeCase{"ACardInTheMiddleIsBeingAnswered",
                   [](ThreadState& s) { s.resolving.insert("m507"); },
                   {},
                   {},
                   {507},
                   3},
        ChangeCase{
            "OlderMessagesMayExist", [](ThreadState& s) { s.hasMore = true; }, {0}, {}, {}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Changes drawn at random, each followed by a comparison with the rows built afresh.
class ThreadRowsSyncRandom : public ::testing::TestWithParam<ThreadLayout> {};

// Each turn makes one change, updates the sync and builds the same rows from nothing to compare.
// The model is never reset between turns, so a mistake made in one turn is carried into the next
// ones.
TEST_P(ThreadRowsSyncRandom, RowsAfterAnyChangesAreTheRowsBuiltAfresh) {
  const ThreadLayout layout = GetParam();
  // The fixed seed repeats the same changes on each run, so a failing turn number can be reached
  // again.
  std::mt19937 rng(37);
  // Both bounds are included: pick(0, 7) has eight outcomes.
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const QStringList statuses = {"idle", "working", "waiting"};
  // One kind of drawn step line contains this text and the snapshot's goal begins with it, so step
  // lines naming the goal occur both with and without a snapshot shown.
  const QString goal = "book a table at Luigi's";
  TaskSnapshot snapshot;
  snapshot.task.goal = goal + " tonight";
  snapshot.task.createdAt = QDateTime(QDate(2026, 3, 5), QTime(8, 0), QTimeZone::utc());
  TaskStep step;
  step.step = 1;
  step.action = "click";
  step.target = "Reserve";

  ThreadState state = longThread(120);
  std::optional<TaskSnapshot> shownSnapshot;
  bool hasRun = false;
  std::optional<PhoneCall> call;
  // The counter never goes back, so new ids "n0", "n1" and so on don't repeat and can't clash with
  // the starting "m" ids. The key lookup at the end of a turn needs that.
  int made = 0;
  const auto newMessage = [&] {
    const QString id = QString("n%1").arg(made++);
    switch (pick(0, 7)) {
      case 0:
        return message(id, SyncRole::user, "Please " + id);
      case 1:
        return message(id, SyncRole::activity, "Reading: page " + id);
      case 2:
        return message(id, SyncRole::activity, "Browsing: " + goal);
      case 3:
        return card(id, pick(0, 1) ? CardKind::question : CardKind::humanCheck,
                    pick(0, 1) ? CardStatus::pending : CardStatus::answered);
      // An assistant's message with a title, so titled and plain replies both turn up as
      // neighbours of the other kinds.
      case 4: {
        Message m = message(id, SyncRole::assistant, "It went well");
        m.title = "Call with Luigi's";
        return m;
      }
      // Draws 5, 6 and 7 end here, so plain replies are the likeliest kind.
      default:
        return message(id, SyncRole::assistant, "Reply " + id);
    }
  };

  ThreadListModel model;
  ThreadRowsSync sync(model);
  sync.update(state, layout, shownSnapshot, hasRun, call);
  // Updates that built under a quarter of the rows: most changes are near the end.
  int small = 0;
  for (int turn = 0; turn < 3000; ++turn) {
    const qsizetype count = state.messages.size();
    // The upper bound needs at least one message. The removal case below keeps the last one, so
    // the count never reaches zero.
    const qsizetype any = pick(0, int(count) - 1);
    // Changes near the end are the usual ones.
    const qsizetype recent = std::max<qsizetype>(0, count - 1 - pick(0, 6));
    std::string what;
    switch (pick(0, 15)) {
      case 0:
      case 1:
      case 2:
        what = "append";
        state.messages = state.messages.appended(newMessage());
        break;
      case 3:
        what = "text of a recent one";
        state.messages = state.messages.replaced(
            recent, state.messages.at(recent).withText(state.messages.at(recent).text + "+"));
        break;
      case 4: {
        what = "a recent one becomes another kind";
        Message m = newMessage();
        // The old id is kept while role, text and card change, so the same message may move into
        // or out of a run of steps.
        m.id = state.messages.at(recent).id;
        state.messages = state.messages.replaced(recent, m);
        break;
      }
      case 5: {
        what = "any one becomes another kind";
        Message m = newMessage();
        m.id = state.messages.at(any).id;
        state.messages = state.messages.replaced(any, m);
        break;
      }
      case 6:
        what = "streaming";
        // Two draws in three name a recent message of whatever role; the third clears the stream.
        state.streamingId =
            pick(0, 2) ? std::optional(state.messages.at(recent).id) : std::optional<QString>();
        break;
      case 7:
        what = "resolving";
        if (state.resolving.contains(state.messages.at(any).id))
          state.resolving.remove(state.messages.at(any).id);
        else
          state.resolving.insert(state.messages.at(any).id);
        break;
      case 8:
        what = "status";
        state.conversation = conversation(qPrintable(statuses[pick(0, 2)]));
        break;
      case 9:
        what = "older pages";
        state.hasMore = pick(0, 1);
        state.loadingOlder = pick(0, 1);
        break;
      case 10:
        what = "snapshot";
        // One draw in three hides the snapshot. Otherwise the shown one gains a step, starting
        // from the base snapshot when none was shown. The step number keeps rising after a reset,
        // so successive steps differ.
        if (pick(0, 2) == 0) {
          shownSnapshot.reset();
        } else {
          shownSnapshot = shownSnapshot.value_or(snapshot);
          step.step += 1;
          step.target = QString("Button %1").arg(step.step);
          shownSnapshot->steps.push_back(step);
        }
        break;
      case 11:
        what = "run";
        hasRun = !hasRun;
        break;
      case 12:
        what = "call";
        if (call) {
          call.reset();
        } else {
          call = PhoneCall{};
          call->id = "call1";
          call->status = "in_progress";
        }
        break;
      case 13: {
        what = "a page merged in";
        std::vector<Message> all = state.messages.toVector();
        // A message put at the front moves every later one by one place, the opposite of the usual
        // change near the end.
        all.insert(all.begin(), newMessage());
        state.messages = MessageList(std::move(all));
        break;
      }
      case 14:
        what = "one taken out";
        if (count > 1) state.messages = state.messages.removed(any);
        break;
      default:
        what = "an answer to a card in the middle";
        // When the drawn message has no card nothing changes, and the update must still leave the
        // rows right.
        if (state.messages.at(any).card) {
          Message m = state.messages.at(any);
          MessageCard card = *m.card;
          card.status = CardStatus::answered;
          card.answer = "Eight";
          m.card = card;
          state.messages = state.messages.replaced(any, m);
        }
        break;
    }
    sync.update(state, layout, shownSnapshot, hasRun, call);
    const QList<ThreadRow> afresh = threadRows(state, layout, shownSnapshot, hasRun, call);
    ASSERT_EQ(model.rows(), afresh) << "turn " << turn << ": " << what;
    // Looks each row up by its own key. A stale index after a shift fails here, and so do two rows
    // sharing a key, since one key can't give two positions.
    for (int i = 0; i < model.rowCount(); ++i)
      ASSERT_EQ(model.indexOfKey(model.rowAt(i).key), i) << "turn " << turn << ": " << what;
    // With 120 rows, an update counts as small when it built 29 or fewer: 29 * 4 is 116, while 30
    // * 4 is not below 120.
    if (sync.lastBuilt() * 4 < afresh.size()) ++small;
  }
  // More than half of the 3,000 turns must be small. A sync that rebuilt everything would pass the
  // comparisons above and fail here.
  EXPECT_GT(small, 1500);
}

// The draws don't depend on the layout, so both layouts go through the same changes.
INSTANTIATE_TEST_SUITE_P(Layouts, ThreadRowsSyncRandom,
                         ::testing::Values(ThreadLayout::chat, ThreadLayout::group),
                         [](const auto& info) {
                           return info.param == ThreadLayout::chat ? "Chat" : "Group";
                         });

}  // namespace
