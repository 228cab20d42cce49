/*
 * Follows the first message of a new chat from home until its conversation exists, over the fake
 * service. A start by text or voice shows the message at once, posts it to /v1/chat and, on a full
 * reply, leaves a seed for the thread and returns the conversation's id; a failed one stays in the
 * state for retry(). Replies queued with enqueue() are used up one per request, after which the
 * usual route answers, so one queued error makes the first try fail and the retry succeed. Voice
 * starts wait on a transcript that the test holds back.
 */
#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>

#include <QPromise>

#include "conversations_fixture.h"
#include "features/calls/presentation/providers/call_mode_provider.h"
#include "features/conversations/presentation/providers/home_providers.h"
#include "features/conversations/presentation/providers/new_chat_provider.h"

namespace {

// A transcript the test hands over when it likes.
struct HeldTranscript {
  QPromise<std::optional<QString>> promise;
  // The future is started up front and finished only by give() or fail(), so until then whoever
  // awaits the task stays suspended.
  HeldTranscript() { promise.start(); }
  QCoro::Task<std::optional<QString>> task() {
    QFuture<std::optional<QString>> words = promise.future();
    co_return co_await words;
  }
  void give(std::optional<QString> words) {
    promise.addResult(std::move(words));
    // The waiting task goes on only when the future is finished; a result alone isn't enough.
    promise.finish();
  }
  void fail() {
    // The exception keeps its own type on the way through the future, so the test can expect a
    // std::runtime_error at the far end.
    promise.setException(std::make_exception_ptr(std::runtime_error("unreadable recording")));
    promise.finish();
  }
};

class NewChatTest : public ThreadFixture {
 protected:
  // Keeps the provider alive for the whole test: chat() and state() look it up afresh each time
  // and must find the same notifier with its message.
  Subscription watched;

  void SetUp() override {
    start();
    watched = container->keep(newChatProvider);
  }
  void TearDown() override {
    // Let go before the base class tears down what the subscription belongs to.
    watched.close();
    ThreadFixture::TearDown();
  }
  std::shared_ptr<NewChatNotifier> chat() { return container->read(newChatProvider); }
  NewChatState state() { return container->readState(newChatProvider); }
  // One body per request in the order sent, so a retry shows up as a second entry.
  std::vector<Json> posts() {
    std::vector<Json> out;
    for (const auto& r : service.requestsTo("POST", "/v1/chat")) out.push_back(body(r));
    return out;
  }
};

TEST_F(NewChatTest, BlankTextStartsNothing) {
  EXPECT_EQ(call(chat()->start(QStringLiteral("  \n "))), std::nullopt);
  EXPECT_FALSE(state().message);
  EXPECT_TRUE(posts().empty());
}

TEST_F(NewChatTest, FirstMessageCreatesTheConversationAndSeedsItsThread) {
  // The list has to be loaded before the chat starts, so that the new conversation can be seen
  // joining it at the top.
  const auto list = container->keep(conversationsProvider);
  ASSERT_TRUE(runUntil([&] { return container->readState(conversationsProvider).hasValue(); }));
  // Not awaited yet: the checks that follow look at the message while its post is under way, when
  // it has no conversation id because that comes with the reply.
  auto started = chat()->start(QStringLiteral("  Book a table for two "), {}, QStringLiteral("p7"));
  ASSERT_TRUE(state().message);
  EXPECT_EQ(state().message->delivery, Delivery::sending);
  EXPECT_EQ(state().message->conversationId, QString());
  const std::optional<QString> id = call(std::move(started));
  ASSERT_TRUE(id);

  ASSERT_EQ(posts().size(), 1u);
  EXPECT_EQ(posts()[0]["text"], "Book a table for two");
  EXPECT_EQ(posts()[0]["pillId"], "p7");
  EXPECT_EQ(QString::fromStdString(posts()[0]["clientId"]), state().message->clientId);
  // The caller leaves home with the message still sending: nothing flickers to failed.
  EXPECT_EQ(state().message->delivery, Delivery::sending);

  // The seed is filed under the new id and already holds the message, with the outer spaces
  // trimmed off.
  const auto seed = container->read(threadSeedsProvider)->take(*id);
  ASSERT_TRUE(seed);
  ASSERT_EQ(seed->messages.size(), 1u);
  EXPECT_EQ(seed->messages[0].text, "Book a table for two");
  const AsyncValue<ConversationList> listed = container->readState(conversationsProvider);
  const ConversationList conversations = *listed.valueOrNull();
  ASSERT_FALSE(conversations.isEmpty());
  EXPECT_EQ(conversations.first().id, *id);
}

TEST_F(NewChatTest, AFailedFirstMessageIsRetriedWithTheSameClientIdAndPill) {
  service.enqueue("POST", "/v1/chat",
                  FakeService::Response::json(500, R"({"error":{"message":"Down."}})"));
  EXPECT_EQ(call(chat()->start(QStringLiteral("Plan my day"), {}, QStringLiteral("p1"))),
            std::nullopt);
  ASSERT_TRUE(state().message);
  EXPECT_EQ(state().message->delivery, Delivery::failed);

  const std::optional<QString> id = call(chat()->retry());
  ASSERT_TRUE(id);
  ASSERT_EQ(posts().size(), 2u);
  // The same client id on both posts marks the second as a resend and not as another message.
  EXPECT_EQ(posts()[0]["clientId"], posts()[1]["clientId"]);
  EXPECT_EQ(posts()[1]["pillId"], "p1");
  // Nothing but a failed message is retried.
  EXPECT_EQ(call(chat()->retry()), std::nullopt);
  EXPECT_EQ(posts().size(), 2u);
}

TEST_F(NewChatTest, AReplyWithoutTheStoredMessageFailsAndARetryOpensTheThread) {
  // A 200 with a conversation but no stored message still counts as failed: start() returns
  // nothing, no matter that the reply names "c9".
  service.enqueue("POST", "/v1/chat",
                  FakeService::Response::json(200, R"({"conversation":{"id":"c9"}})"));
  EXPECT_EQ(call(chat()->start(QStringLiteral("Hello"))), std::nullopt);
  EXPECT_EQ(state().message->delivery, Delivery::failed);
  const std::optional<QString> id = call(chat()->retry());
  ASSERT_TRUE(id);
  EXPECT_TRUE(container->read(threadSeedsProvider)->take(*id));
}

TEST_F(NewChatTest, AVoiceStartPostsTheTranscriptWithoutThePill) {
  service.enqueue("POST", "/v1/chat",
                  FakeService::Response::json(500, R"({"error":{"message":"Down."}})"));
  // The failed start leaves its pill behind for a retry, so the voice start that follows has
  // something to drop. It also accounts for the first of the two posts.
  call(chat()->start(QStringLiteral("from a pill"), {}, QStringLiteral("p3")));
  HeldTranscript held;
  auto started = chat()->startVoice(held.task());
  ASSERT_TRUE(state().message);
  // The message stands in home before there are any words; it turns into a normal send once the
  // transcript arrives.
  EXPECT_EQ(state().message->delivery, Delivery::transcribing);
  held.give(QStringLiteral("Call mom"));
  const std::optional<QString> id = call(std::move(started));
  ASSERT_TRUE(id);
  ASSERT_EQ(posts().size(), 2u);
  EXPECT_EQ(posts()[1]["text"], "Call mom");
  EXPECT_FALSE(posts()[1].contains("pillId"));
}

TEST_F(NewChatTest, AVoiceStartThatHearsNothingOrIsResetSendsNothing) {
  HeldTranscript nothing;
  auto silent = chat()->startVoice(nothing.task());
  nothing.give(std::nullopt);
  EXPECT_EQ(call(std::move(silent)), std::nullopt);
  EXPECT_FALSE(state().message);

  HeldTranscript late;
  auto reset = chat()->startVoice(late.task());
  // The reset comes while the transcript is still pending. Words that arrive afterwards belong to
  // a start that no longer exists, so they must neither bring the message back nor be posted.
  container->read(homeFreshStartProvider)->start();
  EXPECT_FALSE(state().message);
  late.give(QStringLiteral("too late"));
  EXPECT_EQ(call(std::move(reset)), std::nullopt);
  EXPECT_FALSE(state().message);
  EXPECT_TRUE(posts().empty());
}

TEST_F(NewChatTest, AFailedTranscriptEmptiesHomeAndIsPassedOn) {
  HeldTranscript broken;
  auto started = chat()->startVoice(broken.task());
  broken.fail();
  // The error reaches whoever awaits the start, and the state is tidied up before it does.
  EXPECT_THROW(call(std::move(started)), std::runtime_error);
  // Left "transcribing", the home composer would stay off for good.
  EXPECT_FALSE(state().message);
  EXPECT_FALSE(chat()->busy());
}

TEST_F(NewChatTest, AFreshStartClearsTheFirstMessageAndEndsHomeCallMode) {
  service.enqueue("POST", "/v1/chat",
                  FakeService::Response::json(500, R"({"error":{"message":"Down."}})"));
  call(chat()->start(QStringLiteral("x"), {}, QStringLiteral("p1")));
  // Holds home's call mode alive so the reset finds it and has something to end; toggle() then
  // switches it on.
  const auto home = container->keep(callModeProvider(std::nullopt));
  container->read(callModeProvider(std::nullopt))->toggle();
  // Compared with its own earlier value, so the check doesn't depend on how many resets came
  // before.
  const int before = container->readState(homeFreshStartProvider);
  container->read(homeFreshStartProvider)->start();
  EXPECT_FALSE(state().message);
  EXPECT_FALSE(chat()->pillId());
  EXPECT_FALSE(container->readState(callModeProvider(std::nullopt)));
  EXPECT_EQ(container->readState(homeFreshStartProvider), before + 1);
}

}  // namespace
