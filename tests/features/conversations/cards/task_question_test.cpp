/*
 * Checks the rules behind question cards and signing in from the chat without building a widget.
 * Cards are written as JSON, parsed into a MessageCard and handed to plain functions whose results
 * are compared. The first half follows a question from its wording to the kind of field, the
 * options offered, and the answer sent or refused. The second half decides which questions belong
 * to a sign-in, which of them is still open, and when an app should be connected first. The sheet
 * gate at the end remembers earlier calls, so its checks depend on their order.
 */
#include "features/conversations/cards/domain/task_question.h"

#include <gtest/gtest.h>

#include "features/apps/domain/connected_apps.h"
#include "features/conversations/domain/chat_sign_in.h"

namespace {

// The JSON comes in by value, so a test can pass a card it goes on to copy and change.
MessageCard questionCardOf(Json json) { return MessageCard::fromJson(json); }

TEST(AnswerKind, TheFirstRuleThatMatchesDecides) {
  struct Case {
    const char* question;
    bool secret;
    AnswerKind kind;
  };
  // The rows pin down which rule wins. A captcha stays plain text even when marked secret, and a
  // promo code is no sign-in code. "PIN" makes a password but "pincode" does not, unless the
  // secret flag says so. Card number and expiry ask for card details, while a CVV alone is a
  // password.
  const Case cases[] = {
      {"Please enter the OTP that was sent", false, AnswerKind::code},
      {"What is the code in the SMS?", false, AnswerKind::code},
      {"Do you have a promo code?", false, AnswerKind::text},
      {"Type the captcha you see", true, AnswerKind::text},
      {"What is your PIN?", false, AnswerKind::password},
      {"What is your pincode?", false, AnswerKind::text},
      {"What is your pincode?", true, AnswerKind::password},
      {"Enter the card number and expiry", true, AnswerKind::cardDetails},
      {"What was your first pet's name?", true, AnswerKind::password},
      {"What was your first pet's name?", false, AnswerKind::text},
      {"Enter the CVV", false, AnswerKind::password},
      {"The 2FA code please", false, AnswerKind::code},
  };
  for (const Case& c : cases)
    EXPECT_EQ(answerKindFor(c.question, c.secret), c.kind) << c.question << " " << c.secret;
}

TEST(AnswerKind, FieldsFollowTheirKind) {
  // Keeps letters and digits in their order and case, and drops the space, dash, dot and
  // exclamation mark.
  EXPECT_EQ(codeFieldText("12 3-4a.B!"), "1234aB");
  EXPECT_TRUE(answerFieldSpec(AnswerKind::password).masked);
  EXPECT_FALSE(answerFieldSpec(AnswerKind::code).masked);
  EXPECT_TRUE(answerFieldSpec(AnswerKind::code).sendsOnEnter);
  EXPECT_FALSE(answerFieldSpec(AnswerKind::text).sendsOnEnter);
  EXPECT_EQ(answerFieldSpec(AnswerKind::code).hint, "The code");
  // Blank input gives nothing to send rather than an empty answer. Otherwise the ends are trimmed
  // and the spaces inside stay.
  EXPECT_EQ(answerToSend("   "), std::nullopt);
  EXPECT_EQ(answerToSend("  hi there "), "hi there");
}

TEST(TaskQuestion, OptionsLeaveOutActionsAndSplitByPhoto) {
  const Json photo = {{"id", "p-blue"}, {"name", "blue.jpg"}, {"mime", "image/jpeg"}};
  const TaskQuestion yesNo = TaskQuestion::fromCard(
      questionCardOf({{"kind", "question"},
                      {"status", "pending"},
                      {"options", {"Yes", "No"}},
                      {"actions", {{{"label", "No"}, {"style", "secondary"}}}}}));
  // "No" is both an option and the label of an action, so it is left to the action and is not
  // offered twice.
  EXPECT_EQ(yesNo.chips, (QList<QuestionOption>{{"Yes", "Yes"}}));

  const Json colours = {
      {"kind", "question"},
      {"status", "pending"},
      {"options", {"Red", "Blue"}},
      {"choices",
       {{{"option", "Blue"}, {"photo", photo}}, {{"option", "Green"}, {"photo", photo}}}}};
  const TaskQuestion split = TaskQuestion::fromCard(questionCardOf(colours));
  EXPECT_EQ(split.chips, (QList<QuestionOption>{{"Red", "Red"}}));
  // Green has a photo but is not among the options, so it makes no tile. Red has no photo and
  // stays a chip, which leaves Blue.
  ASSERT_EQ(split.photos.size(), 1);
  EXPECT_EQ(split.photos[0].value, "Blue");

  Json multi = colours;
  // One changed key on a copy of the same card, so the different split below is due to the look
  // alone.
  multi["look"] = "multi";
  const TaskQuestion m = TaskQuestion::fromCard(questionCardOf(multi));
  EXPECT_TRUE(m.photos.isEmpty());
  EXPECT_EQ(m.chips.size(), 2);
  // The answer follows the order of the chips, not of the picks: Blue was picked first, yet Red is
  // named first.
  EXPECT_EQ(multiChoiceAnswer(m.chips, {"Blue", "Red"}), "Red, Blue");
  EXPECT_EQ(m.doneLabel, "Done");
  EXPECT_EQ(choicePhotoEventProperties(1, 3),
            (QList<std::pair<QString, int>>{{"index", 1}, {"count", 3}}));
}

TEST(TaskQuestion, AnsweredViewsMaskSecretsAndMarkExpiredCards) {
  const auto view = [](Json card) { return TaskQuestion::fromCard(questionCardOf(card)); };
  // Three characters here and four in the next case give the same six dots, so the mask does not
  // tell how long the answer was.
  EXPECT_EQ(view({{"kind", "question"},
                  {"status", "answered"},
                  {"title", "Your name?"},
                  {"secret", true},
                  {"answer", "Sam"}})
                .replyText(),
            "••••••");
  // Nothing marks this card as secret; the wording of the title alone is enough to hide the code.
  EXPECT_EQ(
      view(
          {{"kind", "question"}, {"status", "answered"}, {"title", "The OTP?"}, {"answer", "4821"}})
          .replyText(),
      "••••••");
  EXPECT_EQ(view({{"kind", "question"},
                  {"status", "answered"},
                  {"title", "Your name?"},
                  {"answer", " Sam "}})
                .replyText(),
            "Sam");
  const TaskQuestion expired =
      view({{"kind", "question"}, {"status", "expired"}, {"title", "Which day?"}});
  EXPECT_EQ(expired.askedLine(), "Which day? (no answer)");
  EXPECT_EQ(expired.replyText(), std::nullopt);
  // An empty title falls back to a general sentence, so the card never asks a blank question.
  EXPECT_EQ(view({{"kind", "question"}, {"title", ""}}).question, "Brivo has a question for you.");
}

TEST(TaskQuestion, SignInAnswersNeedTheAccountOnlyWhenItIsKept) {
  const TaskQuestion q =
      TaskQuestion::fromCard(questionCardOf({{"kind", "question"},
                                             {"status", "pending"},
                                             {"title", "Your password?"},
                                             {"askUsername", true},
                                             {"saveOffer", {{"site", "shop.example"}}}}));
  // An account of two spaces counts as missing. Because the sign-in is to be saved, the whole
  // answer is held back and an error is returned in its place.
  const auto refused = questionAnswer(q, "hunter2", /*save=*/true, "  ");
  EXPECT_EQ(refused.answer, std::nullopt);
  EXPECT_EQ(refused.error, "Add the account you sign in with.");
  EXPECT_EQ(questionAnswer(q, "hunter2", true, " me@x.com ").answer,
            (QuestionAnswer{"hunter2", true, true, QString("me@x.com")}));
  // The same password without saving goes through with no account, and the empty text becomes
  // nullopt rather than an empty name.
  EXPECT_EQ(questionAnswer(q, "hunter2", false, "").answer,
            (QuestionAnswer{"hunter2", true, false, std::nullopt}));
  const TaskQuestion plain =
      TaskQuestion::fromCard(questionCardOf({{"kind", "question"}, {"title", "Why?"}}));
  EXPECT_EQ(questionAnswer(plain, "Because", false, "").answer, (QuestionAnswer{"Because"}));
}

TEST(ChatSignIn, RecognisesWhatASignInQuestionAsksFor) {
  struct Case {
    const char* title;
    bool secret;
    bool site;
    bool account;
    std::optional<SignInAsk> ask;
  };
  // A phone number counts when it is the user's own, not a recipient's or one for a delivery. A
  // CVV is no sign-in even though it is secret. "Enter the code" turns into a password once the
  // card offers to save a sign-in for a site.
  const Case cases[] = {
      {"What is your mobile number?", false, false, false, SignInAsk::phone},
      {"What is the recipient's phone number?", false, false, false, std::nullopt},
      {"Which phone number for the delivery?", false, false, false, std::nullopt},
      {"Enter the one-time code", true, false, false, SignInAsk::code},
      {"What is the card's CVV?", true, false, false, std::nullopt},
      {"Your password please", true, false, false, SignInAsk::password},
      {"Enter the code", true, true, false, SignInAsk::password},
      {"Which city?", false, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each row gets a task id, since a question without one is not a sign-in whatever it says; the
    // check after the loop shows that.
    Json card = {{"kind", "question"}, {"status", "pending"}, {"taskId", "t1"},
                 {"title", c.title},   {"secret", c.secret},  {"askUsername", c.account}};
    // The key is added just for the rows that need it, so the others have no save offer at all.
    if (c.site) card["saveOffer"] = {{"site", "shop.example"}};
    EXPECT_EQ(signInAskOf(questionCardOf(card)), c.ask) << c.title;
  }
  EXPECT_EQ(signInAskOf(questionCardOf(
                {{"kind", "question"}, {"status", "pending"}, {"title", "Your phone number?"}})),
            std::nullopt);  // no task
}

TEST(ChatSignIn, ANewerTaskCardHidesAnOlderQuestion) {
  const auto message = [](const char* id, Json card) {
    return Message::fromJson(
        {{"id", id}, {"conversationId", "c1"}, {"role", "card"}, {"card", card}});
  };
  const Message ask = message("m1", {{"kind", "question"},
                                     {"status", "pending"},
                                     {"taskId", "t1"},
                                     {"title", "Your mobile number?"}});
  const Message other =
      message("m2", {{"kind", "approval"}, {"status", "pending"}, {"taskId", "t1"}});
  using Messages = QList<Message>;
  EXPECT_EQ(pendingSignIn(Messages{ask})->id, "m1");
  // The approval is newer and belongs to the same task, so the task has moved on and the older
  // question no longer counts as pending.
  EXPECT_EQ(pendingSignIn(Messages{ask, other}), std::nullopt);
  // The open question is itself a sign-in, so it is not reported as some other question.
  EXPECT_FALSE(pendingOtherQuestion(Messages{ask}));
  EXPECT_TRUE(taskAskedInChat(Messages{ask}, "t1"));
  EXPECT_FALSE(taskAskedInChat(Messages{ask}, "t2"));
}

TEST(ChatSignIn, MobileDigits) {
  struct Case {
    const char* typed;
    std::optional<QString> digits;
  };
  // The result is ten digits, with a leading 91 or 0 taken off: "+91 98765 43210" has twelve
  // digits and loses two. Eleven digits starting with 1, or twelve starting with 44, are refused
  // rather than cut down to their last ten.
  const Case cases[] = {{"+91 98765 43210", QString("9876543210")},
                        {"09876543210", QString("9876543210")},
                        {"9876543210", QString("9876543210")},
                        {"987654321", std::nullopt},
                        {"19876543210", std::nullopt},
                        {"12345", std::nullopt},
                        {"449876543210", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(mobileDigits(c.typed), c.digits) << c.typed;
}

TEST(ChatSignIn, AppToConnectFirstInterruptsOnlyAFreshTaskOnAConnectFirstSiteWithoutASignIn) {
  // The defaults describe a task that may be interrupted: running, no steps taken, nothing asked
  // yet. Each row changes what it is about and leaves the rest, so a row that expects no app shows
  // which condition stopped it.
  struct Case {
    const char* name;
    std::optional<QString> startUrl;
    std::optional<QString> page;
    bool keepSignIn = false;
    TaskStatus status = TaskStatus::running;
    bool askedInChat = false;
    bool knownPhone = false;
    // An empty list means it is known that nothing is saved; nullopt means it is not known. The
    // app is suggested in the first case and not in the second.
    std::optional<QList<SavedSignIn>> saved = QList<SavedSignIn>{};
    qint64 steps = 0;
    std::optional<QString> app;
  };
  const QString zomato = "https://www.zomato.com/";
  const QString swiggy = "https://www.swiggy.com/";
  // Three steps still count as fresh and four do not. With a known phone number Swiggy is no
  // longer suggested but Zomato still is. The page is looked at when the start address leads to no
  // connect-first app.
  const Case cases[] = {
      {.name = "StartUrlApp", .startUrl = zomato, .page = std::nullopt, .app = "zomato"},
      {.name = "Queued",
       .startUrl = zomato,
       .page = std::nullopt,
       .status = TaskStatus::queued,
       .app = "zomato"},
      {.name = "FallsBackToThePage",
       .startUrl = "https://example.com/",
       .page = swiggy,
       .app = "swiggy"},
      {.name = "NotConnectFirstStartFallsBackToThePage",
       .startUrl = "https://in.bookmyshow.com/",
       .page = zomato,
       .app = "zomato"},
      {.name = "NoSavedSignInsKnown",
       .startUrl = zomato,
       .page = std::nullopt,
       .saved = std::nullopt},
      {.name = "SignInTask", .startUrl = zomato, .page = std::nullopt, .keepSignIn = true},
      {.name = "AskedInChat", .startUrl = zomato, .page = std::nullopt, .askedInChat = true},
      {.name = "Waiting",
       .startUrl = zomato,
       .page = std::nullopt,
       .status = TaskStatus::waitingUser},
      {.name = "FourSteps", .startUrl = zomato, .page = std::nullopt, .steps = 4},
      {.name = "ThreeSteps", .startUrl = zomato, .page = std::nullopt, .steps = 3, .app = "zomato"},
      {.name = "AlreadySaved",
       .startUrl = zomato,
       .page = std::nullopt,
       .saved = QList<SavedSignIn>{{"www.zomato.com"}}},
      {.name = "PhoneOnlyWithAKnownPhone",
       .startUrl = swiggy,
       .page = std::nullopt,
       .knownPhone = true},
      {.name = "AnyMethodWithAKnownPhone",
       .startUrl = zomato,
       .page = std::nullopt,
       .knownPhone = true,
       .app = "zomato"},
  };
  for (const Case& c : cases) {
    BrowserTask task;
    task.id = "t1";
    task.startUrl = c.startUrl;
    task.keepSignIn = c.keepSignIn;
    task.status = c.status;
    const auto found = appToConnectFirst(browserAppTable(), task, c.askedInChat, c.page,
                                         c.knownPhone, c.saved, c.steps);
    // Compares ids only, turning "no app found" into nullopt so that both outcomes fit one check.
    EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.app) << c.name;
  }
}

TEST(ChatSignIn, ASheetOpensOncePerQuestionAndOnlyOverTheThread) {
  SignInSheetGate gate;
  // A refusal because the thread is covered does not use the question up: the same one opens on
  // the next call.
  EXPECT_FALSE(gate.open("c1", "m1", /*threadOnTop=*/false));
  EXPECT_TRUE(gate.open("c1", "m1", true));
  EXPECT_FALSE(gate.open("c1", "m2", true));  // one sheet per conversation
  // Closing frees the conversation for another sheet but does not forget m1.
  gate.closed("c1");
  EXPECT_FALSE(gate.open("c1", "m1", true));  // closed by hand: not again this run
  // m2 was refused while the first sheet was up. That refusal was not remembered against it, so it
  // may open now.
  EXPECT_TRUE(gate.open("c1", "m2", true));
}

}  // namespace
