/*
 * Checks how the chat's composer behaves while call mode is on: the question bubble and hint it
 * shows, the prefix it puts before an outgoing text, and the analytics events it records. Call
 * mode lives in a provider keyed by conversation, so the tests read or toggle it there as well as
 * through the call button. One send, typed or spoken, ends the mode; a spoken one ends it before
 * its transcript arrives.
 */
#include "features/conversations/composer/chat_call_composer.h"

#include "composer_fixture.h"
#include "features/calls/parts/call_question.h"
#include "features/calls/presentation/providers/call_mode_provider.h"

namespace {

class ChatCallComposerTest : public ComposerFixture {
 protected:
  ChatCallComposer* composer = nullptr;
  Subscription keep;

  ChatCallOptions chatOptions(bool callAllowed = true) {
    return ChatCallOptions{.conversationId = "c1",
                           .callAllowed = callAllowed,
                           .hint = "Message Brivo…",
                           .attachments = true,
                           .voiceMessages = true};
  }
  // Call start() first: the composer needs the container and the window it makes.
  void open(bool callAllowed = true) {
    composer = place(new ChatCallComposer(*container, chatOptions(callAllowed)));
  }
  bool callMode() { return container->readState(callModeProvider(QString("c1"))); }
  // Each event becomes its name, a space and its properties as JSON, so comparisons pin the order
  // of the keys too.
  QStringList events() const {
    QStringList names;
    for (const auto& [name, properties] : analytics->captured)
      names << name + " " + QString::fromStdString(properties.dump());
    return names;
  }
  // The text goes in before the tap, because with an empty field the same button starts a
  // recording.
  void sendTyped(const QString& text) {
    composer->composer()->field()->setPlainText(text);
    tap(composer->composer()->actionButton());
  }
};

TEST_F(ChatCallComposerTest, TheCallButtonTurnsCallModeOnWithItsQuestionAndHint) {
  start();
  open();
  EXPECT_FALSE(composer->question()->isVisible());
  EXPECT_EQ(composer->composer()->field()->placeholderText(), "Message Brivo…");
  tap(composer->composer()->callButton());
  EXPECT_TRUE(callMode());
  EXPECT_TRUE(composer->inCall());
  EXPECT_TRUE(composer->question()->isVisible());
  EXPECT_EQ(window->findChild<QWidget*>("call-mode-question"), composer->question());
  EXPECT_EQ(composer->composer()->field()->placeholderText(), "Who to call and what to say…");
  EXPECT_EQ(events(), QStringList{R"(call_mode_toggled {"on":true,"from":"chat"})"});
}

struct TypedCase {
  const char* name;
  QString typed;
  QString posted;
};

const TypedCase kTyped[] = {
    {"AnyOtherTextGetsThePrefix", "book a table for two",
     "Make a phone call for me: book a table for two"},
    {"TextThatAsksForACallGoesUnchanged", "Call the dentist about Tuesday",
     "Call the dentist about Tuesday"},
};

class ChatCallTyped : public ChatCallComposerTest,
                      public ::testing::WithParamInterface<TypedCase> {};

TEST_P(ChatCallTyped, OneSendEndsCallMode) {
  start();
  open();
  tap(composer->composer()->callButton());
  sendTyped(GetParam().typed);
  EXPECT_EQ(sent, QStringList{GetParam().posted});
  EXPECT_FALSE(callMode());
  EXPECT_FALSE(composer->question()->isVisible());
  EXPECT_EQ(events().last(), R"(call_requested {"from":"chat","voice":false})");

  // A second send goes out without the prefix, which shows that the first one used the mode up.
  sendTyped("thanks");
  EXPECT_EQ(sent.last(), "thanks");
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, ChatCallTyped, ::testing::ValuesIn(kTyped),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatCallComposerTest, ASendWithMediaInCallModeIsACallRequestToo) {
  start();
  open();
  tap(composer->composer()->callButton());
  // The list exists only once the composer is open. A ready draft carries a MediaRef, so the send
  // lands in sentWithMedia and not in sent.
  media->last->put({draft("a0", AttachmentStatus::ready)});
  sendTyped("the number on this card");
  ASSERT_EQ(sentWithMedia.size(), 1u);
  EXPECT_EQ(sentWithMedia[0].first, "Make a phone call for me: the number on this card");
  EXPECT_EQ(sentWithMedia[0].second.size(), 1);
  EXPECT_FALSE(callMode());
}

TEST_F(ChatCallComposerTest, AVoiceSendEndsCallModeAtOnceAndWrapsTheTranscript) {
  start();
  dictation->transcript = QStringLiteral("the pharmacy about my order");
  open();
  tap(composer->composer()->callButton());
  dictation->move(DictationPhase::recording);
  tap(composer->composer()->actionButton());
  EXPECT_FALSE(callMode());
  EXPECT_EQ(voiceSends, 1);
  EXPECT_TRUE(voiced.empty());
  EXPECT_EQ(events().size(), 1);  // nothing requested before the words are known
  // Only now does the transcript arrive. It still gets the prefix although the mode is already
  // off, so the choice was fixed when the take was sent.
  advance(1000);
  ASSERT_EQ(voiced.size(), 1u);
  EXPECT_EQ(voiced[0], QString("Make a phone call for me: the pharmacy about my order"));
  EXPECT_EQ(events().last(), R"(call_requested {"from":"chat","voice":true})");
}

TEST_F(ChatCallComposerTest, AVoiceSendWithNoTranscriptTracksNothing) {
  start();
  dictation->transcript = std::nullopt;
  open();
  tap(composer->composer()->callButton());
  dictation->move(DictationPhase::recording);
  tap(composer->composer()->actionButton());
  advance(1000);
  ASSERT_EQ(voiced.size(), 1u);
  // A missing transcript is handed on as it is, without a prefix, and the one event is the toggle.
  EXPECT_EQ(voiced[0], std::nullopt);
  EXPECT_FALSE(callMode());
  EXPECT_EQ(events().size(), 1);
}

TEST_F(ChatCallComposerTest, WithoutCallsThereIsNoButtonAndACallModeLeftOnIsIgnored) {
  start();
  // Call mode is turned on before the composer exists; the listener keeps the provider in use in
  // between.
  auto keepMode = container->listen(callModeProvider(QString("c1")), [](const bool&) {});
  container->read(callModeProvider(QString("c1")))->toggle();
  open(false);
  EXPECT_FALSE(composer->composer()->callButton()->isVisible());
  EXPECT_FALSE(composer->inCall());
  EXPECT_FALSE(composer->question()->isVisible());
  sendTyped("book a table");
  EXPECT_EQ(sent, QStringList{"book a table"});

  // The mode was ignored, not cleared: allowing calls brings the question back without another
  // tap.
  composer->setCallAllowed(true);
  EXPECT_TRUE(composer->composer()->callButton()->isVisible());
  EXPECT_TRUE(composer->question()->isVisible());
}

TEST_F(ChatCallComposerTest, TheQuestionStaysWithinMostOfTheWidth) {
  start();
  open();
  tap(composer->composer()->callButton());
  settle();
  auto* question = composer->question();
  EXPECT_LE(question->bubbleRect().width(), qCeil(question->width() * CallQuestion::kMaxShare));
  EXPECT_EQ(question->bubbleRect().left(), 0);
}

}  // namespace
