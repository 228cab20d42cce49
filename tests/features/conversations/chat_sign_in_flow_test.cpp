/*
 * Drives the chat sign-in flow on a fake service and a hand-moved clock, and checks what it posts,
 * which error it shows and when it asks to close. The flow reaches the outside through callbacks:
 * answers go through the thread's notifier to a card, methods through TasksApi to the task's
 * sign-in path. A question sheet answers a card it is handed, while an early sheet starts without
 * one and holds the typed number until a card asks for it.
 */
#include "features/conversations/presentation/providers/chat_sign_in_flow.h"

#include <gtest/gtest.h>

#include "conversations_fixture.h"
#include "core/utils/log.h"
#include "features/tasks/data/tasks_api.h"

namespace {

class ChatSignInFlowTest : public ThreadFixture {
 protected:
  // The flow reads this through a callback, so a test can change it after the flow is built.
  std::optional<QString> task = QStringLiteral("t1");
  int closes = 0;

  void SetUp() override {
    addConversation("c1");
    start();
  }
  Message addQuestion(const std::string& id, Json card) {
    card["kind"] = "question";
    card["status"] = "pending";
    card["taskId"] = "t1";
    store.addMessage({{"id", id},
                      {"conversationId", "c1"},
                      {"role", "card"},
                      {"text", ""},
                      {"card", card},
                      {"createdAt", FakeConversations::isoNow()}});
    return Message::fromJson(store.messagesOf("c1").back());
  }
  // The answer callback holds a reference to the thread's notifier, so the thread must stay open
  // as long as the flow lives.
  std::unique_ptr<ChatSignInFlow> flow(bool early) {
    ThreadNotifier& thread = open("c1");
    settle("c1");
    auto tasks = std::make_shared<TasksApi>(api);
    auto made = std::make_unique<ChatSignInFlow>(
        clock,
        [&thread](Message m, CardChoice c, std::optional<QString> a, bool save,
                  std::optional<QString> user) {
          return thread.resolveCard(std::move(m), c, std::move(a), save, std::move(user));
        },
        [tasks](QString id, QString method, std::optional<QString> phone) {
          return tasks->signIn(std::move(id), std::move(method), std::move(phone));
        },
        [this] { return task; }, early);
    QObject::connect(made.get(), &ChatSignInFlow::closeRequested, [this] { ++closes; });
    return made;
  }
  Json lastBody(const std::string& path) { return body(service.requestsTo("POST", path).back()); }
};

TEST_F(ChatSignInFlowTest, AnAnsweredQuestionClosesTheSheet1600msLater) {
  using namespace std::chrono_literals;
  const Message q = addQuestion("q1", {{"secret", true}, {"title", "Enter the OTP"}});
  auto sheet = flow(false);
  LogCapture log;
  // The code is trimmed before it is posted: " 482913 " goes out as "482913".
  EXPECT_TRUE(call(sheet->send(SignInAsk::code, " 482913 ", "", q)));
  EXPECT_EQ(lastBody("/v1/cards/q1"), Json({{"choice", "answer"}, {"answer", "482913"}}));
  EXPECT_TRUE(sheet->done());
  clock->advance(1599ms);
  EXPECT_EQ(closes, 0);
  clock->advance(1ms);
  EXPECT_EQ(closes, 1);
  for (const QString& line : log.lines()) EXPECT_FALSE(line.contains("482913"));
}

TEST_F(ChatSignInFlowTest, APasswordToKeepNeedsTheAccount) {
  const Message q = addQuestion("q2", {{"secret", true},
                                       {"title", "Your password"},
                                       {"askUsername", true},
                                       {"saveOffer", {{"site", "shop.example"}}}});
  auto sheet = flow(false);
  // A lone space counts as no account, and the refusal comes before any request is made.
  EXPECT_FALSE(call(sheet->send(SignInAsk::password, "hunter2", " ", q)));
  EXPECT_EQ(sheet->error(), "Add the account you sign in with.");
  EXPECT_EQ(service.count("POST", "/v1/cards/q2"), 0);
  // With saving off the account is no longer required, and the posted body names none.
  sheet->setSaveToVault(false);
  EXPECT_TRUE(call(sheet->send(SignInAsk::password, "hunter2", "", q)));
  EXPECT_EQ(lastBody("/v1/cards/q2"), Json({{"choice", "answer"}, {"answer", "hunter2"}}));
}

TEST_F(ChatSignInFlowTest, AnEarlySheetHoldsTheNumberUntilTheAssistantAsks) {
  using namespace std::chrono_literals;
  auto sheet = flow(true);
  EXPECT_FALSE(call(sheet->send(SignInAsk::phone, "98765", "", std::nullopt)));
  EXPECT_EQ(sheet->error(), "Enter a 10-digit mobile number.");

  // The +91 and the spaces are dropped, leaving the ten digits 9876543210. With no card yet they
  // go to the task.
  EXPECT_TRUE(call(sheet->send(SignInAsk::phone, "+91 98765 43210", "", std::nullopt)));
  EXPECT_EQ(lastBody("/v1/tasks/t1/sign-in"), Json({{"method", "phone"}, {"phone", "9876543210"}}));
  EXPECT_EQ(sheet->heldPhone(), "9876543210");
  EXPECT_EQ(sheet->method(), SignInMethod::phone);

  const Message phone = addQuestion("q3", {{"title", "What is your mobile number?"}});
  // The arriving question is answered with the held number, with no second tap, and the number is
  // then let go.
  call(sheet->signInMessageChanged(phone));
  EXPECT_EQ(lastBody("/v1/cards/q3"), Json({{"choice", "answer"}, {"answer", "9876543210"}}));
  EXPECT_TRUE(sheet->codeAsked());
  EXPECT_FALSE(sheet->done());
  EXPECT_EQ(sheet->heldPhone(), std::nullopt);
  // Five seconds is well past the 1600 ms after which an answered question closes its sheet.
  clock->advance(5s);
  EXPECT_EQ(closes, 0);  // the code comes next
}

TEST_F(ChatSignInFlowTest, AFailedMethodWithoutATaskSaysSo) {
  task.reset();
  auto sheet = flow(true);
  // The failed choice is undone, so method() is empty again and another can be chosen.
  call(sheet->choose(SignInMethod::google));
  EXPECT_EQ(sheet->error(), "That didn't go through. Try again.");
  EXPECT_EQ(sheet->method(), std::nullopt);
  task = QStringLiteral("t1");
  call(sheet->choose(SignInMethod::phone));
  EXPECT_EQ(lastBody("/v1/tasks/t1/sign-in"), Json({{"method", "phone"}}));
  EXPECT_TRUE(sheet->usingKnownNumber());
}

TEST_F(ChatSignInFlowTest, EarlySheetsCloseByTheirOwnRules) {
  auto sheet = flow(true);
  // Four steps are enough to close and three are not; a filled field or a pending sign-in holds
  // the sheet open even at four.
  EXPECT_TRUE(sheet->closesEarly(/*other=*/true, false, 0, false, true));
  EXPECT_TRUE(sheet->closesEarly(false, /*ended=*/true, 0, false, true));
  EXPECT_TRUE(sheet->closesEarly(false, false, /*steps=*/4, false, true));
  EXPECT_FALSE(sheet->closesEarly(false, false, 4, false, /*fieldsEmpty=*/false));
  EXPECT_FALSE(sheet->closesEarly(false, false, 4, /*signInPending=*/true, true));
  EXPECT_FALSE(sheet->closesEarly(false, false, 3, false, true));
  EXPECT_FALSE(flow(false)->closesEarly(true, true, 9, false, true));  // question sheets: never
}

}  // namespace
