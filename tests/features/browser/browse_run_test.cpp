/*
 * Checks how browseRunFor turns a conversation, a frame, a message thread and a task snapshot into
 * one run or nullopt, and how groupSteps and timelineEntries turn activity lines and task steps
 * into a timeline. The helpers at the top build these inputs around one fixed instant, kRequest,
 * so that message and frame offsets in seconds line up with the createdAt times written out in the
 * task JSON. The tests share constants but no mutable state: each builds its own thread, and
 * several then replace a message in place to move from one situation to the next.
 */
#include "features/browser/domain/browse_run.h"

#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "features/browser/domain/browse_timeline.h"

namespace {

using std::nullopt;

// The task JSON spells out its times in UTC, for example 09:00:02Z for 2 s after this instant.
// Changing the value here shifts messages and frames but not those strings, so both must move
// together.
const QDateTime kRequest(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc());

// The default id comes from the offset: 0 gives "m1000", 30 gives "m1030" and -60 gives "m940".
// Two messages at the same offset would share an id unless one is passed explicitly.
Message message(MessageRole role, const QString& text, int secondsAfterRequest = 0,
                const QString& id = QString()) {
  Message m;
  m.id = id.isEmpty() ? QStringLiteral("m%1").arg(secondsAfterRequest + 1000) : id;
  m.conversationId = QStringLiteral("c1");
  m.role = role;
  m.text = text;
  m.createdAt = kRequest.addSecs(secondsAfterRequest);
  return m;
}

// Works on a copy and replaces the whole card, so a test can write the result back to its slot and
// change the card while the id, role and time stay the same.
Message withCard(Message m, const char* cardJson) {
  m.card = MessageCard::fromJson(Json::parse(cardJson));
  return m;
}

Conversation conversation(const char* status, const char* activity = "") {
  return Conversation::fromJson(Json{{"id", "c1"}, {"status", status}, {"activity", activity}});
}

// A negative offset makes a frame older than the request, which is how the tests tell a stale
// frame from a current one.
BrowserFrame frameAt(int secondsFromRequest, const QString& id = QStringLiteral("live")) {
  BrowserFrame f;
  f.frameId = id;
  f.url = QStringLiteral("https://www.swiggy.com/menu");
  f.at = kRequest.addSecs(secondsFromRequest);
  return f;
}

TaskSnapshot taskOf(const char* json, QList<TaskStep> steps = {}) {
  return {BrowserTask::fromJson(Json::parse(json)), std::move(steps)};
}

// A null frameId or target leaves the field at its default. That is how a test makes a step with
// no picture, such as step(3, "scroll_down"), which still has a URL and therefore a host.
TaskStep step(int n, const char* action, const char* frameId = nullptr,
              const char* target = nullptr) {
  TaskStep s;
  s.step = n;
  s.action = QString::fromUtf8(action);
  if (frameId) s.frameId = QString::fromUtf8(frameId);
  if (target) s.target = QString::fromUtf8(target);
  s.url = QStringLiteral("https://www.swiggy.com/search");
  return s;
}

// Created 2 s after kRequest, so it belongs to the run that requestOnly() starts.
const char* kTask =
    R"({"id":"t1","goal":"Order biryani","status":"running","createdAt":"2026-03-05T09:00:02Z"})";

// Builds the other thread type that the functions accept, so a test can check that both give the
// same result.
MessageList threadList(const QList<Message>& messages) {
  return MessageList(std::vector<Message>(messages.begin(), messages.end()));
}

QList<Message> requestOnly() { return {message(MessageRole::user, "Order biryani on Swiggy")}; }

TEST(BrowseRun, ALocalRequestShowsNoRun) {
  QList<Message> thread = requestOnly();
  thread.append(message(MessageRole::user, "And a coke", 60, "local:abc"));
  // The frame is 10 s newer than the second message, so age cannot be what hides the run; the
  // "local:" id of the newest request does.
  EXPECT_EQ(browseRunFor(conversation("working"), frameAt(70), thread, taskOf(kTask)), nullopt);
}

// A user message after a question card may be its answer or a new request. While the card is
// pending the message counts as the answer; once the card is answered, the text must equal the
// stored answer, with outer blanks ignored, so "Large" matches " Large " but "Medium" starts a new
// request at index 2.
TEST(BrowseRun, AnAnswerToAQuestionCardIsNotARequest) {
  QList<Message> thread = requestOnly();
  thread.append(withCard(message(MessageRole::card, "", 10),
                         R"({"kind":"question","status":"pending","title":"Which size?"})"));
  thread.append(message(MessageRole::user, "Large", 20, "local:x"));  // just sent
  EXPECT_EQ(runRequestIndex(thread), 0);
  thread[1] = withCard(thread[1], R"({"kind":"question","status":"answered","answer":" Large "})");
  thread[2] = message(MessageRole::user, "Large", 20, "stored");
  EXPECT_EQ(runRequestIndex(thread), 0);
  // The frame is 4 s older than the request at index 0 and is kept. Had the answer at 20 s counted
  // as the request, the frame would be 24 s too old and there would be no run.
  const auto run = browseRunFor(conversation("working"), frameAt(-4), thread, nullopt);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->frame->frameId, "live");
  EXPECT_EQ(run->title, "Order biryani on Swiggy");
  thread[2] = message(MessageRole::user, "Medium", 20, "stored");
  EXPECT_EQ(runRequestIndex(thread), 2);
}

TEST(BrowseRun, FramesAndTasksOfAnEarlierRunAreDropped) {
  // Frames may precede the request by a few seconds: 4 s early is accepted and 6 s early is
  // refused.
  EXPECT_TRUE(frameInRun(frameAt(-4), kRequest));
  EXPECT_FALSE(frameInRun(frameAt(-6), kRequest));
  // A frame without a time cannot be shown to be stale, so it is kept, unlike a frame that is
  // absent.
  BrowserFrame timeless = frameAt(0);
  timeless.at.reset();
  EXPECT_TRUE(frameInRun(timeless, kRequest));
  EXPECT_FALSE(frameInRun(nullopt, kRequest));

  // The task's newest framed step stands in for a stale frame.
  const auto snapshot =
      taskOf(kTask, {step(1, "click", "f1"), step(2, "scroll_down", "f2"), step(3, "scroll_down")});
  const auto run = browseRunFor(conversation("working"), frameAt(-6), requestOnly(), snapshot);
  ASSERT_TRUE(run);
  // Step 3 is newer but has no frame id, so step 2 supplies the picture, and the frame takes its
  // task id and step number from there.
  EXPECT_EQ(run->frame->frameId, "f2");
  EXPECT_EQ(run->frame->taskId, "t1");
  EXPECT_EQ(run->frame->step, 2);
  EXPECT_EQ(run->host, "swiggy.com");
  // With the stale frame dropped and no task to replace it, nothing is left to show.
  EXPECT_EQ(browseRunFor(conversation("working"), frameAt(-6), requestOnly(), nullopt), nullopt);
  // A task created before the request (beyond 5 s) is a previous run's.
  const auto old =
      taskOf(R"({"id":"t0","createdAt":"2026-03-05T08:59:50Z"})", {step(1, "click", "f")});
  // 08:59:50 is 10 s before the request, so even a framed step does not bring the run back.
  EXPECT_EQ(browseRunFor(conversation("working"), nullopt, requestOnly(), old), nullopt);
}

TEST(BrowseRun, StateFollowsTheConversationAndTheTask) {
  const auto snapshot = taskOf(kTask, {step(1, "click", "f1")});
  QList<Message> failedThread = requestOnly();
  // The capitals check that the phrase is found whatever its case. The task in the snapshot is
  // still running, so the failed state can only come from this message.
  failedThread.append(message(MessageRole::system, "The run WAS INTERRUPTED by a restart.", 30));
  struct Case {
    const char* name;
    const char* status;
    std::optional<TaskSnapshot> task;
    QList<Message> thread;
    // These feed the last two arguments of browseRunFor. A stop that has happened turns an idle
    // run into stopped instead of done, while a stop still under way shows only if the run is
    // active: with "working" it gives stopping, with "idle" and a finished task it gives done.
    bool stopped, stopping;
    BrowseState state;
  };
  // The conversation outranks the task in both directions: an idle conversation ends a run whose
  // task still says running, and a working one keeps a run going whose task has failed.
  const Case cases[] = {
      {"idle with a running task is done", "idle", snapshot, requestOnly(), false, false,
       BrowseState::done},
      {"stopped by the user", "idle", snapshot, requestOnly(), true, false, BrowseState::stopped},
      {"interrupted in any case", "idle", snapshot, failedThread, false, false,
       BrowseState::failed},
      {"a failed task while working", "working",
       taskOf(R"({"id":"t1","status":"failed","createdAt":"2026-03-05T09:00:02Z"})"), requestOnly(),
       false, false, BrowseState::working},
      {"stopping an active run", "working", snapshot, requestOnly(), false, true,
       BrowseState::stopping},
      {"stopping leaves a finished run", "idle",
       taskOf(R"({"id":"t1","status":"done","createdAt":"2026-03-05T09:00:02Z"})"), requestOnly(),
       false, true, BrowseState::done},
      {"no task: the conversation decides", "waiting", nullopt, requestOnly(), false, false,
       BrowseState::waiting},
  };
  // Each row gets a frame 3 s after the request, so the row without a task still has something to
  // show.
  for (const Case& c : cases) {
    const auto run =
        browseRunFor(conversation(c.status), frameAt(3), c.thread, c.task, c.stopped, c.stopping);
    ASSERT_TRUE(run) << c.name;
    EXPECT_EQ(run->state, c.state) << c.name;
  }
}

TEST(BrowseRun, AWaitingRunAsksTheApprovalQuestion) {
  QList<Message> thread = requestOnly();
  thread.append(withCard(
      message(MessageRole::card, "", 30),
      R"({"kind":"approval","status":"pending","title":"Approve: press \"Place order\" on swiggy.com"})"));
  const auto run = browseRunFor(conversation("waiting"), frameAt(3), thread, taskOf(kTask));
  ASSERT_TRUE(run);
  EXPECT_EQ(run->state, BrowseState::waiting);
  // The card title is not shown as it stands: the quoted label and the host are taken out of it
  // and made into a short question.
  EXPECT_EQ(run->narration, "Place order on Swiggy?");
  // The thread's own list gives the same run.
  EXPECT_EQ(browseRunFor(conversation("waiting"), frameAt(3), threadList(thread), taskOf(kTask)),
            run);
  // A human check, unlike an approval, is narrated with its own title unchanged.
  thread[1] =
      withCard(thread[1], R"({"kind":"human_check","status":"pending","title":"Tap the check"})");
  EXPECT_EQ(browseRunFor(conversation("waiting"), frameAt(3), thread, nullopt)->narration,
            "Tap the check");
}

TEST(BrowseRun, NarratesTheNewestStepThenTheActivity) {
  const auto snapshot =
      taskOf(kTask, {step(1, "click_e2", "f1", R"(button "Add")"), step(2, "done")});
  auto run = browseRunFor(conversation("working", "Browsing · ordering"), nullopt, requestOnly(),
                          snapshot);
  // Step 2, "done", has nothing to tell, so the step before it speaks, with the label "Add" taken
  // from its target. The conversation's activity is passed over because a step could be narrated.
  EXPECT_EQ(run->narration, "Clicking “Add”");
  run = browseRunFor(conversation("working", "Clicking · Pay"), frameAt(2), requestOnly(),
                     taskOf(kTask, {step(1, "done")}));
  // The only step is "done", so the narration falls back to the conversation's activity.
  EXPECT_EQ(run->narration, "Clicking “Pay”");
  QList<Message> thread = requestOnly();
  thread.append(message(MessageRole::activity, "Reading a page · https://www.zomato.com/x", 5));
  run = browseRunFor(conversation("idle"), frameAt(2), thread, nullopt);
  // With no task and an empty activity on the conversation, the activity message in the thread is
  // used, and its link is shortened to the site name.
  EXPECT_EQ(run->narration, "Reading Zomato");
  EXPECT_EQ(run->state, BrowseState::done);
}

TEST(BrowseRun, AnEndAtThePaymentSaysWhoPays) {
  // The two amounts differ on purpose of the check: the ending sentence takes result.amount, ₹499,
  // while the payment keeps its own total, ₹520.
  const auto paid = taskOf(
      R"({"id":"t1","goal":" Order biryani ","status":"done","outcome":"payment_handover","elapsedMs":42000,
          "createdAt":"2026-03-05T09:00:02Z","result":{"amount":"₹499","payment":{"total":"₹520"}}})");
  auto run = browseRunFor(conversation("idle"), frameAt(3), QList<Message>{}, paid);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->ending, "Stopped at the payment page (₹499). Paying is yours to do.");
  // The thread is empty, so the title comes from the task's goal, with its outer blanks removed.
  EXPECT_EQ(run->title, "Order biryani");
  EXPECT_EQ(run->payment->total, "₹520");
  EXPECT_EQ(run->elapsed, std::chrono::milliseconds(42000));
  const auto bare = taskOf(
      R"({"id":"t1","status":"done","outcome":"payment_handover","createdAt":"2026-03-05T09:00:02Z"})",
      {step(1, "click", "f")});
  // Without an amount the sentence drops the whole bracket instead of leaving it empty.
  EXPECT_EQ(browseRunFor(conversation("idle"), nullopt, requestOnly(), bare)->ending,
            "Stopped at the payment page. Paying is yours to do.");
  const auto failed = taskOf(
      R"({"id":"t1","status":"failed","error":"The site is down","createdAt":"2026-03-05T09:00:02Z"})",
      {step(1, "click", "f")});
  run = browseRunFor(conversation("idle"), nullopt, requestOnly(), failed);
  // A failed task ends with its own error text, word for word.
  EXPECT_EQ(run->ending, "The site is down");
  EXPECT_EQ(run->payment, nullopt);
  // While the run goes on, no ending and no payment.
  run = browseRunFor(
      conversation("working"), frameAt(3), requestOnly(),
      taskOf(
          R"({"id":"t1","status":"running","createdAt":"2026-03-05T09:00:02Z","result":{"payment":{}}})"));
  // The result already holds a payment object, so it is the run still going on, not a lack of
  // data, that keeps both fields empty.
  EXPECT_EQ(run->ending, nullopt);
  EXPECT_EQ(run->payment, nullopt);
}

// A request alone does not make a run: it takes a frame or a framed step as well. The last check
// shows the reverse, where a current frame is not enough without a conversation.
TEST(BrowseRun, NothingToShowWhateverTheStatus) {
  for (const char* status : {"idle", "working", "waiting"})
    EXPECT_EQ(browseRunFor(conversation(status), nullopt, requestOnly(), nullopt), nullopt);
  EXPECT_EQ(browseRunFor(nullopt, frameAt(1), requestOnly(), nullopt), nullopt);
}

TEST(BrowseRun, ThePaymentCardOfTheRun) {
  QList<Message> thread;
  thread.append(
      withCard(message(MessageRole::card, "", -60), R"({"kind":"payment","status":"pending"})"));
  thread.append(requestOnly());
  EXPECT_EQ(runPaymentCard(thread),
            nullopt);  // before the request: another run's
  thread.append(withCard(message(MessageRole::card, "", 40),
                         R"({"kind":"payment","status":"pending","title":"Pay"})"));
  // runPaymentCard finds the run's card whatever its status, while this one also needs it to be
  // pending, so approving the card below empties only this result.
  ASSERT_TRUE(pendingRunPaymentCard(thread));
  EXPECT_EQ(pendingRunPaymentCard(threadList(thread))->card->title, "Pay");
  thread.back() = withCard(thread.back(), R"({"kind":"payment","status":"approved"})");
  EXPECT_TRUE(runPaymentCard(thread));
  EXPECT_EQ(pendingRunPaymentCard(thread), nullopt);
  EXPECT_EQ(pendingRunPaymentCard(threadList(thread)), nullopt);
}

// Neighbouring activity messages share one StepsItem and other messages stand alone, so a, b, c,
// d, e become a, [b c], d, [e]. A single activity message is still wrapped in a StepsItem.
TEST(BrowseTimeline, GroupsRunsOfActivity) {
  const QList<Message> thread{
      message(MessageRole::user, "a", 0), message(MessageRole::activity, "b", 1),
      message(MessageRole::activity, "c", 2), message(MessageRole::assistant, "d", 3),
      message(MessageRole::activity, "e", 4)};
  const auto items = groupSteps(thread);
  ASSERT_EQ(items.size(), 4);
  EXPECT_TRUE(std::holds_alternative<MessageItem>(items[0]));
  EXPECT_EQ(std::get<StepsItem>(items[1]).messages.size(), 2);
  EXPECT_TRUE(std::holds_alternative<MessageItem>(items[2]));
  EXPECT_EQ(std::get<StepsItem>(items[3]).messages.size(), 1);
}

TEST(BrowseTimeline, SplicesTheTasksStepsAfterTheLineThatStartedIt) {
  const auto snapshot =
      taskOf(R"({"id":"t1","goal":"Order a chicken biryani from Paradise on Swiggy"})",
             {step(1, "click_e1", "f1", R"(button "Add")"),
              step(2, "click_e1", "f2", R"(button "Add")"), step(3, "done")});
  QList<Message> lines{message(MessageRole::activity, "Browsing · Order a chicken biry…", 1),
                       message(MessageRole::activity, "Clicking · “Add”", 2)};
  // The first line matches the task's goal, so the steps go in right after it. The "done" step
  // gives no entry, which leaves one line, one folded step and the second line.
  auto entries = timelineEntries(lines, snapshot);
  // The two task steps tell the same sentence on one host: one entry. The last
  // line has no host.
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[0].narration.text, "Order a chicken biry…");
  EXPECT_EQ(entries[1].narration,
            (Narration{"Clicking “Add”", QStringLiteral("swiggy.com"), true}));
  EXPECT_EQ(entries[2].narration, (Narration{"Clicking “Add”", nullopt, true}));
  EXPECT_EQ(siteOfRun(entries), "swiggy.com");

  // Only the second step fails, which splits the folded pair: one line, two steps and one line
  // make four entries, with the error at index 2.
  auto failing = snapshot;
  failing.steps[1].error = QStringLiteral("not clickable");
  entries = timelineEntries(lines, failing);
  ASSERT_EQ(entries.size(), 4);  // a failed step is never folded away
  EXPECT_TRUE(entries[2].error);

  lines[0] = message(MessageRole::activity, "Browsing · https://www.swiggy.com", 1);
  entries = timelineEntries(lines, snapshot);
  EXPECT_EQ(entries.size(), 2);  // a link names no goal: no steps spliced
  EXPECT_EQ(entries[0].narration.text, "Opening Swiggy");
  EXPECT_EQ(timelineEntries(lines, nullopt).size(), 2);

  EXPECT_TRUE(sameGoal("Order a chicken biry…", "order a Chicken Biryani"));
  // The line's last word may be cut, so only the words before it must start the task's goal.
  EXPECT_TRUE(sameGoal("Order a pizza", "Order a chicken biryani"));
  EXPECT_FALSE(sameGoal("Book a table", "Order a chicken biryani"));
  // With a single word there is nothing before it to compare, so the word itself must start the
  // goal: "Swiggy" does not, "Order" does. A lone ellipsis leaves no word and matches nothing.
  EXPECT_FALSE(sameGoal("Swiggy", "Order a chicken biryani"));
  EXPECT_TRUE(sameGoal("Order", "order a chicken biryani"));
  EXPECT_FALSE(sameGoal("…", "Order"));
}

}  // namespace
