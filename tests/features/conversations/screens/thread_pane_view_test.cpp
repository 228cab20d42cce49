// The thread pane's view: one value computed from what the pane's subscriptions heard and what
// the user did, so each of the pane's parts is decided here and only drawn by the pane.
#include "features/conversations/presentation/screens/thread_pane_view.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

// Hands hand-built inputs to threadPaneView and compares the view it returns, without setting up a
// window or a service. Small builders make conversations, messages, frames and task snapshots, all
// dated by offsets from one fixed instant, so their order in time is the same on each run. They
// feed a table of cases, where one run of the function is checked field by field, and a few longer
// tests that change the same inputs step by step and compute the view again. State lives only in
// the inputs: what the user did, such as a stop or an edit, is a field there too.
const QDateTime kAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());

Conversation conversationIn(ConversationStatus status, QString title = "Trip to Goa") {
  Conversation c;
  c.id = "c1";
  c.title = std::move(title);
  c.status = status;
  c.createdAt = c.updatedAt = kAt;
  return c;
}

// The offset counts from kAt and may be negative: -60 gives a message a minute older. Messages
// made without it share one instant, so only their place in the list orders them.
Message message(QString id, MessageRole role, QString text, int second = 0) {
  Message m;
  m.id = std::move(id);
  m.conversationId = "c1";
  m.role = role;
  m.text = std::move(text);
  m.createdAt = kAt.addSecs(second);
  return m;
}

// Pending and marked as an email, which together turn the composer's hint into "Suggest a change
// to the email". Its 2 seconds put it after the user's message at 0.
Message emailCard() {
  MessageCard card;
  card.status = CardStatus::pending;
  card.email = true;
  return message("m2", MessageRole::assistant, "Draft", 2).withCard(card);
}

// Dated 3 seconds after kAt, later than the messages at 0 and the snapshot's task at 2. The fixed
// id is the one the view's tail is expected to carry.
BrowserFrame frame(QString url) {
  BrowserFrame f;
  f.frameId = "f1";
  f.url = std::move(url);
  f.at = kAt.addSecs(3);
  return f;
}

// A step's address can be absent or an empty string; the two are kept apart here so that a case
// can hold both.
TaskSnapshot snapshot(std::optional<QString> finalUrl, QList<std::optional<QString>> stepUrls) {
  TaskSnapshot s;
  s.task.id = "t1";
  s.task.finalUrl = std::move(finalUrl);
  s.task.createdAt = kAt.addSecs(2);
  qint64 step = 0;
  for (const auto& url : stepUrls) {
    TaskStep t;
    // Counts from 1 in list order: three addresses give steps 1, 2 and 3.
    t.step = ++step;
    t.url = url;
    s.steps << t;
  }
  return s;
}

// The defaults describe an idle chat at its newest end with one message. A case names only what
// departs from that, and the fields it leaves out are still compared, so a side effect on another
// part of the pane fails it too.
struct Case {
  const char* name;
  ThreadPaneInputs inputs;
  ThreadBody body = ThreadBody::list;
  QString hint = "Continue this conversation…";
  std::optional<QString> line;
  bool endShown = false;
  bool callAllowed = true;
  bool jumpShown = false;
  bool wantsLatestFrame = false;
  std::optional<QString> pageUrl;
};

// No conversation means that it is not known yet; the thread has its id all the same.
ThreadState thread(std::optional<Conversation> c, MessageList messages = {}) {
  ThreadState s;
  s.id = "c1";
  s.conversation = std::move(c);
  s.messages = std::move(messages);
  return s;
}

ThreadState loading() {
  ThreadState s = thread(std::nullopt);
  s.loading = true;
  return s;
}

// With no messages the error takes the body; with messages to show, the list stays. The caller
// picks the case through the list it passes.
ThreadState failed(MessageList messages) {
  ThreadState s = thread(conversationIn(ConversationStatus::idle), std::move(messages));
  s.error = std::make_exception_ptr(std::runtime_error("offline"));
  return s;
}

// Must stay below kAt in this file: message() reads kAt while this constant is initialised, and
// namespace-scope objects are initialised in the order they are defined.
const MessageList kOne{message("m1", MessageRole::user, "Hello")};

// Designated initialisers have to follow the order of the fields in Case and ThreadPaneInputs. For
// the page's address, the steps are read from the newest back: of "a", none and empty, the last
// one with an address is "a", which wins over the task's final page "done". With no steps, "done"
// is used.
std::vector<Case> cases() {
  const auto idle = thread(conversationIn(ConversationStatus::idle), kOne);
  const auto working = thread(conversationIn(ConversationStatus::working), kOne);
  return {
      {.name = "LoadingWithoutMessages",
       .inputs = {.thread = loading()},
       .body = ThreadBody::loading},
      {.name = "AwayWhileLoadingShowsNoJump",
       .inputs = {.thread = loading(), .away = true},
       .body = ThreadBody::loading},
      {.name = "ErrorWithoutMessages", .inputs = {.thread = failed({})}, .body = ThreadBody::error},
      {.name = "ErrorKeepsTheMessagesShown", .inputs = {.thread = failed(kOne)}},
      {.name = "AwayFromTheNewestShowsTheJump",
       .inputs = {.thread = idle, .away = true},
       .jumpShown = true},
      {.name = "WorkingShowsEndAndTheLineAndAsksForAFrame",
       .inputs = {.thread = working},
       .line = "Brivo keeps working even if you leave the app.",
       .endShown = true,
       .wantsLatestFrame = true},
      {.name = "WaitingShowsEndWithoutTheLine",
       .inputs = {.thread = thread(conversationIn(ConversationStatus::waiting), kOne)},
       .endShown = true,
       .wantsLatestFrame = true},
      {.name = "ALiveFrameIsNotAskedForAgainAndGivesThePage",
       .inputs = {.thread = working, .liveFrame = frame("https://shop.example/cart")},
       .line = "Brivo keeps working even if you leave the app.",
       .endShown = true,
       .pageUrl = "https://shop.example/cart"},
      {.name = "TheTasksLastPageWithAnAddress",
       .inputs = {.thread = idle,
                  .snapshot = snapshot("https://shop.example/done",
                                       {"https://shop.example/a", std::nullopt, QString()})},
       .pageUrl = "https://shop.example/a"},
      {.name = "TheTasksFinalPageWhenNoStepHasOne",
       .inputs = {.thread = idle, .snapshot = snapshot("https://shop.example/done", {})},
       .pageUrl = "https://shop.example/done"},
      {.name = "EditingAsksWhatToChangeAndLeavesCallMode",
       .inputs = {.thread = idle, .editing = true},
       .hint = "What should I change?",
       .callAllowed = false},
      {.name = "AWaitingEmailAsksForAChange",
       .inputs = {.thread =
                      thread(conversationIn(ConversationStatus::idle),
                             MessageList{message("m1", MessageRole::user, "Hi"), emailCard()})},
       .hint = "Suggest a change to the email"},
      {.name = "AGroupTalksInsideItsIntentWithoutCallMode",
       .inputs = {.layout = ThreadLayout::group, .thread = idle},
       .hint = "Talk inside Trip to Goa…",
       .callAllowed = false},
      {.name = "AGroupNotKnownYet",
       .inputs = {.layout = ThreadLayout::group, .thread = thread(std::nullopt)},
       .hint = "Talk inside this intent…",
       .callAllowed = false},
      {.name = "AGroupsHandledTab",
       .inputs =
           {.layout = ThreadLayout::group, .thread = idle, .tab = GroupTab::handled, .away = true},
       .body = ThreadBody::handled,
       .hint = "Talk inside Trip to Goa…",
       .callAllowed = false,
       .jumpShown = true},
      {.name = "AChatHasNoHandledTab", .inputs = {.thread = idle, .tab = GroupTab::handled}},
  };
}

class ThreadPaneViewCase : public ::testing::TestWithParam<Case> {};

// The conversation is expected to come through unchanged, including when there is none, as in the
// loading cases.
TEST_P(ThreadPaneViewCase, ComputesThePane) {
  const Case& c = GetParam();
  const ThreadPaneView view = threadPaneView(c.inputs);
  EXPECT_EQ(view.body, c.body);
  EXPECT_EQ(view.composerHint, c.hint);
  EXPECT_EQ(view.composerLine, c.line);
  EXPECT_EQ(view.endShown, c.endShown);
  EXPECT_EQ(view.callAllowed, c.callAllowed);
  EXPECT_EQ(view.jumpShown, c.jumpShown);
  EXPECT_EQ(view.wantsLatestFrame, c.wantsLatestFrame);
  EXPECT_EQ(view.pageUrl, c.pageUrl);
  EXPECT_EQ(view.conversation, c.inputs.thread.conversation);
}

// The case names become part of the test names, so each must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(ThreadPaneView, ThreadPaneViewCase, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A run of the browser: the user's request, the conversation working and a frame taken after it.
ThreadPaneInputs running(ConversationStatus status) {
  // The frame at 3 seconds follows the request "m1" at 0, and "m0" lies a minute before it. The
  // run therefore belongs to "m1", while "m0" can stand for an earlier run.
  return {.thread = thread(conversationIn(status),
                           MessageList{message("m0", MessageRole::user, "Earlier", -60),
                                       message("m1", MessageRole::user, "Book a table")}),
          .liveFrame = frame("https://book.example")};
}

TEST(ThreadPaneView, AStopMarksOnlyTheRunItStopped) {
  ThreadPaneInputs in = running(ConversationStatus::working);
  ThreadPaneView view = threadPaneView(in);
  ASSERT_TRUE(view.run);
  EXPECT_EQ(view.run->state, BrowseState::working);
  ASSERT_TRUE(view.liveCard);
  EXPECT_EQ(view.liveCard->state, BrowseState::working);
  EXPECT_FALSE(view.liveCard->payable);
  EXPECT_EQ(view.tail.run, browseStateLabel(BrowseState::working));
  EXPECT_EQ(view.tail.frameId, "f1");
  // The run is known by the id of the newest user message, so a stop can be tied to one request.
  EXPECT_EQ(runKey(in.thread.messages), "m1");

  // A stop on its way needs both: the flag and the key of the run it was meant for.
  in.stopping = true;
  in.stoppedRun = runKey(in.thread.messages);
  EXPECT_EQ(threadPaneView(in).run->state, BrowseState::stopping);

  // The service stopped it: the conversation is idle again and the run shows stopped.
  in = running(ConversationStatus::idle);
  // The inputs were built afresh above, so stopping is false again and only the remembered key is
  // left to tell stopped from done.
  in.stoppedRun = "m1";
  EXPECT_EQ(threadPaneView(in).run->state, BrowseState::stopped);
  // A stop of an earlier run leaves this one as it ended.
  in.stoppedRun = "m0";
  EXPECT_EQ(threadPaneView(in).run->state, BrowseState::done);
}

// The conversation is working, yet that alone makes no run: with the frame taken away and no
// snapshot given, there is nothing of the browser to show.
TEST(ThreadPaneView, NoRunWithoutAFrameOrATask) {
  ThreadPaneInputs in = running(ConversationStatus::working);
  in.liveFrame.reset();
  const ThreadPaneView view = threadPaneView(in);
  EXPECT_FALSE(view.run);
  EXPECT_FALSE(view.liveCard);
  EXPECT_FALSE(view.tail.run);
  // The rows have no place for the live card either.
  for (const ThreadRow& row : threadRows(in.thread, in.layout, in.snapshot, view.run.has_value()))
    EXPECT_NE(row.kind, ThreadRow::Kind::liveTask);
}

// Of the three cards, pending, approved and pending, two are counted, while the handled tab lists
// all three whatever their status.
TEST(ThreadPaneView, AGroupCountsTheCardsThatWaitAndShowsItsOrbWhileActive) {
  MessageCard pending;
  pending.status = CardStatus::pending;
  MessageCard answered = pending;
  answered.status = CardStatus::approved;
  ThreadPaneInputs in{
      .layout = ThreadLayout::group,
      .thread = thread(conversationIn(ConversationStatus::working),
                       MessageList{message("m1", MessageRole::card, "a").withCard(pending),
                                   message("m2", MessageRole::card, "b").withCard(answered),
                                   message("m3", MessageRole::card, "c").withCard(pending)})};
  ThreadPaneView view = threadPaneView(in);
  EXPECT_EQ(view.pendingCards, 2);
  EXPECT_EQ(view.handledMessages.size(), 3);
  EXPECT_TRUE(view.orbShown);

  in.thread.conversation = conversationIn(ConversationStatus::idle);
  view = threadPaneView(in);
  EXPECT_FALSE(view.orbShown);
  // A chat has no handled tab to count for.
  in.layout = ThreadLayout::chat;
  EXPECT_EQ(threadPaneView(in).pendingCards, 0);
}

TEST(ThreadPaneView, TheNewestWaitingHumanCheckOnly) {
  MessageCard check;
  check.kind = CardKind::humanCheck;
  check.status = CardStatus::pending;
  // Copied from the pending check so that it keeps its kind; only the status differs.
  MessageCard done = check;
  done.status = CardStatus::approved;
  EXPECT_EQ(pendingCheck(MessageList{message("m1", MessageRole::assistant, "").withCard(check)}),
            "m1");
  // A newer check that is over hides an older one still pending.
  EXPECT_EQ(pendingCheck(MessageList{message("m1", MessageRole::assistant, "").withCard(check),
                                     message("m2", MessageRole::assistant, "").withCard(done)}),
            std::nullopt);
  EXPECT_EQ(pendingCheck(MessageList{message("m1", MessageRole::user, "Hi")}), std::nullopt);
}

}  // namespace
