/*
 * Checks the questions a finished call leaves for the user: which answers count as a skip, how
 * options become card buttons, which questions become cards, and what answering one does. The
 * plain functions run from tables. The fixture then seeds one completed call with three open
 * questions and the conversation tied to it, and answers go through the fake service. Some replies
 * are held back, so a test can look at the cards, or change the page, between the request and its
 * answer.
 */
#include "features/calls/questions/call_questions.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QStackedWidget>

#include "calls_screen_fixture.h"
#include "features/calls/presentation/providers/calls_providers.h"
#include "features/calls/questions/call_needs_answer.h"
#include "features/conversations/composer/thread_composer.h"
#include "features/conversations/presentation/providers/conversations_providers.h"

namespace {

using Json = nlohmann::ordered_json;

struct SkipCase {
  const char* answer;
  bool skip;
};

// Case, blanks around the answer and one closing dot make no difference, so " NO " and "Not now."
// are skips. The whole answer has to match: "cancel.." has a dot too many, and "no thanks" and
// "skip it" go on after the skip word. An empty answer is no skip.
const SkipCase kSkips[] = {
    {"Skip", true},    {" NO ", true},      {"Not now.", true},   {"leave it\n", true},
    {"Dismiss", true}, {"cancel..", false}, {"no thanks", false}, {"skip it", false},
    {"Later", false},  {"", false},
};

class SkipPattern : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SkipPattern, MatchesTheWholeTrimmedAnswer) {
  EXPECT_EQ(isSkip(GetParam().answer), GetParam().skip) << GetParam().answer;
}

INSTANTIATE_TEST_SUITE_P(Answers, SkipPattern, ::testing::ValuesIn(kSkips));

struct StyleCase {
  const char* name;
  QStringList options;
  QList<ForYouActionStyle> styles;
};

std::vector<StyleCase> styleCases() {
  using S = ForYouActionStyle;
  // The first option that is not a skip is primary, wherever it stands: in "Not now", "Book it",
  // "Ask later" that is the second one. Later real answers are secondary, but one with the same
  // text as the primary is primary too. A card of nothing but skips has no primary.
  return {
      {"SkipInTheMiddle", {"Yes", "Skip", "Later"}, {S::primary, S::dismiss, S::secondary}},
      {"SkipFirst", {"Not now", "Book it", "Ask later"}, {S::dismiss, S::primary, S::secondary}},
      {"TheSameTextTwiceIsPrimaryTwice", {"Yes", "Yes"}, {S::primary, S::primary}},
      {"OnlySkips", {"No", "Cancel"}, {S::dismiss, S::dismiss}},
  };
}

class ActionStyles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(ActionStyles, TheFirstRealAnswerLeadsAndSkipsDismiss) {
  Conversation conversation;
  // A title of blanks counts as none, so the card falls back to "New chat".
  conversation.title = "  ";
  const ForYouCard card =
      callQuestionCard(conversation, PostCallQuestion{"q1", "Book it?", GetParam().options, true});
  QList<ForYouActionStyle> styles;
  for (const ForYouAction& action : card.actions) {
    styles << action.style;
    // The option's text serves as both id and label.
    EXPECT_EQ(action.id, action.label);
  }
  EXPECT_EQ(styles, GetParam().styles);
  EXPECT_EQ(card.title, "New chat");
  EXPECT_EQ(card.kind, "call_question");
  EXPECT_EQ(card.status, ForYouStatus::needsYou);
  EXPECT_EQ(card.body, "Book it?");
}

INSTANTIATE_TEST_SUITE_P(Options, ActionStyles, ::testing::ValuesIn(styleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CallQuestionEntries, OnlyOpenUnansweredQuestionsOfCallConversationsThatWait) {
  const auto conversation = [](const char* id, ConversationKind kind, std::optional<QString> callId,
                               qint64 needsYou) {
    Conversation c;
    c.id = id;
    c.title = QString("Call with ") + id;
    c.kind = kind;
    c.callId = std::move(callId);
    c.needsYou = needsYou;
    return c;
  };
  PhoneCall call;
  call.questions = {
      {"open", "Q1", {}, true}, {"closed", "Q2", {}, false}, {"answered", "Q3", {}, true}};
  // The first four each miss one condition: the wrong kind, nothing waiting, no call id, and a
  // call the lookup cannot give yet. "waits" passes them all. Of its three questions "closed"
  // falls out because it is not open and "answered" because its id is in the answered set, which
  // leaves "open".
  const QList<Conversation> list = {
      conversation("chat", ConversationKind::chat, QString("x"), 1),
      conversation("settled", ConversationKind::call, QString("x"), 0),
      conversation("nocall", ConversationKind::call, std::nullopt, 1),
      conversation("loading", ConversationKind::call, QString("y"), 1),
      conversation("waits", ConversationKind::call, QString("x"), 2),
  };
  // Returning nothing for "y" stands for a call that has not loaded; its conversation is passed
  // over and causes no failure.
  const auto entries = callQuestionEntries(list, {"answered"}, [&](const QString& id) {
    return id == "x" ? std::optional(call) : std::nullopt;
  });
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].card.id, "open");
  EXPECT_EQ(entries[0].conversationId, "waits");
  EXPECT_EQ(entries[0].card.title, "Call with waits");
}

class CallQuestionsTest : public CallsScreenFixture {
 protected:
  void SetUp() override {
    // The questions differ on purpose: q1 offers choices, one of them the skip "Not now", while q2
    // and q3 have no options and take typed text. The call and the conversation point at each
    // other through conversationId and callId, and needsYou must be above zero for the cards to
    // show.
    calls.addCall(
        {{"id", "c1"},
         {"status", "completed"},
         {"conversationId", "v1"},
         {"questions", Json::array({{{"id", "q1"},
                                     {"question", "Move to 8:30?"},
                                     {"options", Json::array({"Yes", "Not now"})},
                                     {"open", true}},
                                    {{"id", "q2"}, {"question", "Anything else?"}, {"open", true}},
                                    {{"id", "q3"}, {"question", "Call back?"}, {"open", true}}})}});
    conversations.addConversation({{"id", "v1"},
                                   {"title", "Call with Asha"},
                                   {"kind", "call"},
                                   {"callId", "c1"},
                                   {"needsYou", 3}});
  }
  std::vector<Binding> bindings() override {
    std::vector<Binding> all = CallsScreenFixture::bindings();
    for (Binding& binding : callQuestionBindings()) all.push_back(std::move(binding));
    return all;
  }
  QList<CallQuestionEntry> cards() { return *container->read(callQuestionCardsProvider); }
  void watchCards() {
    // The subscription goes into the fixture's list, so the cards stay watched until TearDown
    // clears it. The wait is needed because the call and its conversation come from the service;
    // the tests rely on starting with three cards.
    kept.push_back(container->listen(callQuestionCardsProvider, [](const auto&) {}));
    ASSERT_TRUE(runUntil([&] { return cards().size() == 3; }));
  }
};

TEST_F(CallQuestionsTest, AFailedSkipShowsTheQuestionAgainAndAnAnswerOpensTheThread) {
  startWindow();
  window->show();  // the asking screen is on screen
  watchCards();
  const ForYouCard first = cards()[0].card;
  // Dismissed without a choice: its skip option is sent, hidden before the service answers.
  FakeService::Response refused = failure(500);
  refused.hold = true;
  service.enqueue("POST", "/v1/cards/q1", refused);
  bool done = false;
  // A named lambda, not a temporary: the coroutine reaches its captures through the lambda object,
  // which must therefore live until the coroutine has ended.
  const auto dismiss = [&]() -> QCoro::Task<> {
    co_await answerCallCard(window.get(), *container, first);
    done = true;
  };
  QCoro::Task<> running = dismiss();
  // The reply is still held here, so q1 has left the list before the service said yes or no.
  EXPECT_EQ(cards().size(), 2);
  service.releaseHeld();
  EXPECT_TRUE(runUntil([&] { return done; }));
  EXPECT_EQ(service.requestsTo("POST", "/v1/cards/q1")[0].body,
            R"({"choice":"answer","answer":"Not now"})");
  // "No." is the message in the body that failure() builds, shown to the user as it came.
  EXPECT_EQ(toastText(), "No.");
  // The refused question is back and nothing was recorded: the event belongs to an answer the
  // service took.
  EXPECT_EQ(cards().size(), 3);
  EXPECT_TRUE(analytics->captured.empty());

  // A card without a skip option answers "Skip"; a chosen answer opens the thread.
  run(answerCallCard(window.get(), *container, cards()[1].card));
  EXPECT_EQ(service.requestsTo("POST", "/v1/cards/q2").back().body,
            R"({"choice":"answer","answer":"Skip"})");
  EXPECT_EQ(analytics->captured.back().second, (Json{{"when", "after_call"}, {"skipped", true}}));
  EXPECT_TRUE(navigator->pushed.isEmpty());
  // q1 came back to the front after its failed skip and q2 is gone, so index 0 is q1 again. "Yes"
  // is a real answer and opens the thread, where the skip before it pushed no page; q3 is then the
  // last card left.
  run(answerCallCard(window.get(), *container, cards()[0].card, QString("Yes")));
  EXPECT_EQ(navigator->pushed, QStringList{"/c/v1"});
  EXPECT_EQ(cards().size(), 1);
  openCallCard(window.get(), *container, cards()[0].card);
  EXPECT_EQ(navigator->pushed.last(), "/c/v1");
}

// What became of the asking page while the service took the answer. The pages stand in a stack
// as the router's do: a page pushed over another hides it but keeps it alive (home under any page).
enum class Meanwhile { stays, covered, closed };
struct MeanwhileCase {
  const char* name;
  Meanwhile meanwhile;
  bool opensThread;
};

// The parameter comes in through WithParamInterface because CallQuestionsTest already is a test
// fixture; TestWithParam would bring in a second Test base.
class CallAnswerMeanwhile : public CallQuestionsTest,
                            public ::testing::WithParamInterface<MeanwhileCase> {};

TEST_P(CallAnswerMeanwhile, OpensTheThreadOnlyWhileTheAskingPageIsOnScreen) {
  startWindow();
  watchCards();
  auto* pages = show(new QStackedWidget);
  // A QPointer turns null when the page is deleted, so the test can hold on to it through the
  // closed case.
  QPointer<QWidget> asking = new QWidget;
  pages->addWidget(asking);
  pages->setCurrentWidget(asking);
  settleUi();
  ASSERT_TRUE(asking->isVisible());
  FakeService::Response accepted = FakeService::Response::json(
      200, Json{{"message", {{"id", "q1"}, {"conversationId", "v1"}, {"text", "Yes"}}}}.dump());
  accepted.hold = true;
  service.enqueue("POST", "/v1/cards/q1", accepted);
  bool done = false;
  const auto answer = [&]() -> QCoro::Task<> {
    co_await answerCallCard(asking, *container, cards()[0].card, QString("Yes"));
    done = true;
  };
  QCoro::Task<> running = answer();
  // The request has to reach the service before the page changes, or the case would not test a
  // change made while the answer is under way.
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/cards/q1") == 1; }));
  switch (GetParam().meanwhile) {
    case Meanwhile::stays:
      break;
    case Meanwhile::covered: {
      auto* other = new QWidget;
      pages->addWidget(other);
      pages->setCurrentWidget(other);
      settleUi();
      // Being covered means hidden but still alive, which sets this case apart from the closed
      // one, where the page no longer exists.
      ASSERT_TRUE(asking && !asking->isVisible());
      break;
    }
    case Meanwhile::closed:
      delete asking.data();
      break;
  }
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return done; }));
  // Taken all the same, and hidden everywhere; only the thread may stay shut.
  EXPECT_EQ(cards().size(), 2);
  EXPECT_EQ(analytics->captured.back().second, (Json{{"when", "after_call"}, {"skipped", false}}));
  // The answer is taken in each of the three cases, so the card count and the event are the same;
  // the push is what depends on the page still being visible.
  EXPECT_EQ(navigator->pushed, GetParam().opensThread ? QStringList{"/c/v1"} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(AskingPage, CallAnswerMeanwhile,
                         ::testing::Values(MeanwhileCase{"StaysOnScreen", Meanwhile::stays, true},
                                           MeanwhileCase{"IsCoveredByAnotherPage",
                                                         Meanwhile::covered, false},
                                           MeanwhileCase{"IsClosed", Meanwhile::closed, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CallQuestionsTest, ThePageGivesTheComposerToTheTappedTypedQuestion) {
  startWindow();
  auto* view = show(new CallNeedsAnswer(*container));
  kept.push_back(container->listen(callProvider("c1"), [](const auto&) {}));
  ASSERT_TRUE(runUntil([&] { return container->readState(callProvider("c1")).hasValue(); }));
  // A copy, so the test can give the view any status without changing what the provider holds.
  PhoneCall call = container->readState(callProvider("c1")).value();
  call.status = "in-progress";
  view->setCall(call);
  // While the call is in progress the view stays hidden, though the call already carries its three
  // questions.
  EXPECT_FALSE(view->isVisible());
  call.status = "completed";
  view->setCall(call);
  ASSERT_EQ(view->shownQuestions().size(), 3);
  // q1 has choices, so the composer starts at q2, the first question that takes typed text.
  EXPECT_EQ(view->composerFor(), "q2");
  view->tap("q3");
  EXPECT_EQ(view->composerFor(), "q3");
  view->tap("q1");  // a question with choices never gets the composer
  // Tapping q1 takes the composer from q3 and sends it back to that first typed question.
  EXPECT_EQ(view->composerFor(), "q2");
  ASSERT_NE(view->composer(), nullptr);
  EXPECT_EQ(view->composer()->objectName(), "q2");
}

}  // namespace
