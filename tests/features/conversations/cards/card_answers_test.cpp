// Cards in the thread screen over the fake service: each press sends the one request its button
// names, a double press sends one, and the card is drawn again once its answer comes back.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include "card_kit/card_kinds.h"
#include "card_kit/card_parts.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/di/core_providers.h"
#include "core/utils/preference_store.h"
#include "core/widgets/brivo_sheet.h"
#include "fake_connection_routes.h"
#include "fake_dictation.h"
#include "features/calls/parts/contact_step_field.h"
#include "features/conversations/cards/presentation/widgets/card_slot.h"
#include "features/conversations/cards/presentation/widgets/countdown_card_view.h"
#include "features/conversations/cards/presentation/widgets/question_parts.h"
#include "features/conversations/presentation/screens/thread_screen.h"
#include "features/conversations/screens/thread_screen_fixture.h"
#include "features/conversations/thread/thread_view.h"
#include "features/dictation/presentation/widgets/composer_action_button.h"
#include "features/sends/presentation/providers/send_countdown.h"
#include "features/tasks/presentation/widgets/payment_card.h"

namespace {

class CardAnswersTest : public ScreenOverServiceFixture {
 protected:
  // Set by open(); the card helpers below reach every widget through it.
  ThreadPane* pane = nullptr;

  // `payments`: the payments' own card view is registered, as the application does.
  void open(const std::vector<Json>& cards, std::vector<Binding> extra = {},
            bool payments = false) {
    addConversation("c1", "waiting");
    // Numbers the cards from 1: the first message is "card1", the id the helpers use by default.
    // It also shifts each creation time by a millisecond, so no two cards share one and they keep
    // the order they were given in.
    int n = 0;
    for (const Json& card : cards)
      store.addMessage({{"id", "card" + std::to_string(++n)},
                        {"conversationId", "c1"},
                        {"role", "card"},
                        {"text", ""},
                        {"title", card.value("title", "")},
                        {"card", card},
                        {"createdAt", FakeConversations::isoNow(std::chrono::milliseconds(n))}});
    // The messages are in the store before the window starts, so the thread's first load has them.
    // `extra` takes effect here, which is why tests prepare their fakes before calling open().
    startWindow(std::move(extra));
    // Needs the container and must come before the screen is built, so that the card kinds are
    // complete when the cards are first drawn.
    if (payments) registerPaymentCards(*container->read(cardKindsProvider));
    navigator->where = "/c/c1";
    auto* screen = show(new ThreadScreen(*container, QStringLiteral("c1")));
    pane = screen->pane();
    settle("c1");
    settleUi();
    settleUi();
  }

  // Null when the row is missing or is something other than a card slot; control() passes that on
  // as null.
  CardSlot* cardView(const QString& key = QStringLiteral("card1")) const {
    return qobject_cast<CardSlot*>(pane->list()->rowWidget(key));
  }
  // Looks inside one card only, because several cards in a thread can have controls with the same
  // name. It searches anew on each call, so it finds the current widget after a redraw, and null
  // tells a test that a control is gone.
  template <class W = QWidget>
  W* control(const QString& name, const QString& key = QStringLiteral("card1")) const {
    CardSlot* view = cardView(key);
    return view ? view->findChild<W*>(name) : nullptr;
  }
  void press(const QString& name, const QString& key = QStringLiteral("card1")) {
    QWidget* button = control(name, key);
    // A failed ASSERT leaves this helper but not the test that called it, so the message names the
    // missing control to make the later failures easier to trace.
    ASSERT_NE(button, nullptr) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }
  // The bodies of all answers sent for one card, in the order they were sent. Its size is what
  // shows that a double press made a single request.
  std::vector<Json> answers(const std::string& id = "card1") const {
    std::vector<Json> out;
    for (const auto& r : service.requestsTo("POST", "/v1/cards/" + id))
      out.push_back(Json::parse(r.body));
    return out;
  }
  // Takes two things: the stored card is no longer pending, and the thread no longer lists it as
  // being resolved. Until both hold, the answer is still on its way.
  bool resolved(const QString& id = QStringLiteral("card1")) {
    const Message* m = thread("c1").messageById(id);
    return m && m->card && m->card->status != CardStatus::pending &&
           !thread("c1").resolving.contains(id);
  }
};

TEST_F(CardAnswersTest, TickedApprovalSendsAlwaysOnceEvenWhenPressedTwiceAndRedrawsResolved) {
  open({{{"kind", "approval"},
         {"status", "pending"},
         {"title", "Book the table?"},
         {"alwaysAllows", "booking tables"}}});
  ASSERT_NE(cardView(), nullptr);
  // With the box ticked, Approve sends "always"; the row approve_without_rule below shows the same
  // button sending "approve" without it.
  press("dont-ask-again");
  press("card-button-Approve");
  // Follows the first press with no event loop run by the test in between, so the card has not
  // been redrawn and the button is still there to be pressed.
  press("card-button-Approve");
  ASSERT_TRUE(runUntil([&] { return resolved(); }));
  settleUi();
  settleUi();

  const std::vector<Json> sent = answers();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Json{{"choice", "always"}}));
  // The service's copy replaced the card: the outcome shows and no button is left.
  auto* chip = control<CardStatusChip>("card-status-chip");
  // Checked for null first, as the chip appears only if the card was drawn again from the
  // service's answer.
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->chip().label, "Approved");
  EXPECT_EQ(control("card-button-Approve"), nullptr);
  EXPECT_EQ(control("dont-ask-again"), nullptr);
}

// One row per button of the cards: the body its one request carries.
struct ButtonCase {
  const char* name;
  // The card as the service would send it.
  Json card;
  // The object name of the button, label included: "card-button-" and "Deny", for example.
  const char* button;
  Json body;
};

class CardButtonTest : public CardAnswersTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(CardButtonTest, SendsTheAnswerItsButtonNames) {
  open({GetParam().card});
  press(QString::fromUtf8(GetParam().button));
  ASSERT_TRUE(runUntil([&] { return resolved(); }));
  const std::vector<Json> sent = answers();
  ASSERT_EQ(sent.size(), 1u);
  // Compares the whole body, so a key too many fails as well as a wrong value.
  EXPECT_EQ(sent[0], GetParam().body);
}

const Json kConnect{{"kind", "connect"},
                    {"status", "pending"},
                    {"toolkit", "gmail"},
                    {"title", "Connect Gmail"},
                    {"use", Json::array({{{"id", "acc-1"}, {"address", "me@example.com"}},
                                         {{"id", "acc-2"}, {"address", "work@example.com"}}})}};

// Plain refusals, whether labelled "Deny" or "Not now", send the choice "deny" without an answer.
// Buttons that pick something send "answer" together with the option's own label, or with the
// account's id on a connect card. "Decline" on an invite belongs to the second group: it is an
// option of a question, not a refusal of the card.
INSTANTIATE_TEST_SUITE_P(
    Cards, CardButtonTest,
    ::testing::Values(
        ButtonCase{"approve_without_rule",
                   {{"kind", "approval"}, {"status", "pending"}, {"title", "Go?"}},
                   "card-button-Approve",
                   {{"choice", "approve"}}},
        ButtonCase{"deny",
                   {{"kind", "approval"}, {"status", "pending"}, {"title", "Go?"}},
                   "card-button-Deny",
                   {{"choice", "deny"}}},
        ButtonCase{
            "email_not_now",
            {{"kind", "approval"}, {"status", "pending"}, {"email", true}, {"title", "Send?"}},
            "card-button-Not now",
            {{"choice", "deny"}}},
        ButtonCase{"connect_second_account",
                   kConnect,
                   "card-button-Use work@example.com",
                   {{"choice", "answer"}, {"answer", "acc-2"}}},
        ButtonCase{"connect_not_now", kConnect, "card-button-Not now", {{"choice", "deny"}}},
        ButtonCase{"question_option",
                   {{"kind", "question"},
                    {"status", "pending"},
                    {"title", "Which time?"},
                    {"options", Json::array({"7 pm", "8 pm"})}},
                   "question-option-8 pm",
                   {{"choice", "answer"}, {"answer", "8 pm"}}},
        ButtonCase{"question_action",
                   {{"kind", "question"},
                    {"status", "pending"},
                    {"title", "Which time?"},
                    {"options", Json::array({"Yes", "No"})},
                    {"actions", Json::array({{{"label", "No"}, {"style", "primary"}}})}},
                   "question-action-No",
                   {{"choice", "answer"}, {"answer", "No"}}},
        ButtonCase{"invite_second_option",
                   {{"kind", "question"},
                    {"status", "pending"},
                    {"look", "invite"},
                    {"title", "**Design review** on Thursday"},
                    {"options", Json::array({"Accept", "Decline"})}},
                   "meeting-invite-Decline",
                   {{"choice", "answer"}, {"answer", "Decline"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CardAnswersTest, MultipleChoiceSendsTheSelectionInTheOptionsOrder) {
  open({{{"kind", "question"},
         {"status", "pending"},
         {"look", "multi"},
         {"title", "Which toppings?"},
         {"options", Json::array({"Olives", "Mushrooms", "Peppers"})}}});
  // Nothing is selected yet, and an empty answer must not be sent.
  EXPECT_FALSE(control("multi-done")->isEnabled());
  // Pressed in the opposite order to the options: Peppers first, then Olives. The answer still
  // reads "Olives, Peppers", so it is built from the options and not from the order of the
  // presses.
  press("multi-option-Peppers");
  settleUi();
  press("multi-option-Olives");
  settleUi();
  press("multi-done");
  ASSERT_TRUE(runUntil([&] { return resolved(); }));
  const std::vector<Json> sent = answers();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Json{{"choice", "answer"}, {"answer", "Olives, Peppers"}}));
}

TEST_F(CardAnswersTest, ASecretCodeIsSentOnceAndTheAnsweredCardMasksIt) {
  open({{{"kind", "question"},
         {"status", "pending"},
         {"secret", true},
         {"title", "Enter the OTP sent to your phone"}}});
  // Looked up by type as well as by name: a code gets a plain text field, whereas the password
  // card further down gets a QLineEdit with a hidden echo under the same name.
  auto* field = control<QPlainTextEdit>("answer-field");
  ASSERT_NE(field, nullptr);
  field->setFocus();
  // Only letters and digits stay in a code field; Enter sends.
  QTest::keyClicks(field, "48-21 90");
  // Typing "48-21 90" leaves "482190": the dash and the space are dropped as the keys arrive,
  // before anything is sent.
  EXPECT_EQ(field->toPlainText(), "482190");
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(runUntil([&] { return resolved(); }));
  settleUi();
  settleUi();
  const std::vector<Json> sent = answers();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Json{{"choice", "answer"}, {"answer", "482190"}}));
  auto* reply = control<StyledText>("task-reply-text");
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->text(), "••••••");
  // Goes through all the styled texts of the card, so the code may not turn up in a title or a
  // note either, beyond the masked reply checked above.
  for (const StyledText* text : cardView()->findChildren<StyledText*>())
    EXPECT_FALSE(text->text().contains("482190"));
}

// A free-text answer can be spoken: the words go into the field and out as the answer, after
// what was typed; a code or a password keeps its send box and no microphone.
TEST_F(CardAnswersTest, AFreeTextAnswerIsSpokenIntoTheFieldAndSent) {
  // Recorder and notifier share the fixture's clock, so the length of a recording is set by
  // advancing it and not by real time.
  auto recorder = std::make_shared<FakeRecorder>(clock);
  auto transcriber = std::make_shared<FakeTranscriber>();
  transcriber->text = QStringLiteral("at eight");
  auto dictation = std::make_shared<DictationNotifier>(clock, recorder, transcriber);
  auto consent = std::make_shared<FakeConsentSheet>();
  // The first card takes free text. The second asks for a one-time code, so it is the one that
  // must do without the microphone.
  open({{{"kind", "question"}, {"status", "pending"}, {"title", "When should I book it?"}},
        {{"kind", "question"}, {"status", "pending"}, {"title", "Enter the OTP you got"}}},
       {bind(dictationProvider, dictation), bind(aiConsentSheetProvider, consent),
        bind(sharedPreferencesProvider, std::make_shared<MemoryPreferenceStore>())});
  // Its field is empty too, yet the send button stands there: for a code the button does not
  // depend on what is typed.
  EXPECT_EQ(control("answer-mic", "card2"), nullptr);
  EXPECT_NE(control("answer-send", "card2"), nullptr);
  auto* field = control<QPlainTextEdit>("answer-field");
  ASSERT_NE(field, nullptr);
  // With nothing typed it is the microphone; one letter makes it the send button.
  EXPECT_NE(control("answer-mic"), nullptr);
  field->setPlainText("F");
  EXPECT_EQ(control("answer-mic"), nullptr);
  EXPECT_NE(control("answer-send"), nullptr);
  field->clear();
  press("answer-mic");
  settleUi();
  ASSERT_EQ(dictation->state().phase, DictationPhase::recording);
  // The consent sheet was asked once, on the way from the press to the recording.
  EXPECT_EQ(consent->asks, 1);
  // Typed while recording: the words are added after it.
  field->setPlainText("Friday ");
  // Gives the recording two seconds of length on the test clock before it is sent.
  clock->advance(std::chrono::seconds(2));
  settleUi();
  // One press while recording does it all: it ends the recording, has it transcribed, adds the
  // words to the field and sends the answer. "Friday " followed by "at eight" goes out as "Friday
  // at eight".
  press("answer-send");
  ASSERT_TRUE(runUntil([&] { return resolved(); }));
  const std::vector<Json> sent = answers();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Json{{"choice", "answer"}, {"answer", "Friday at eight"}}));
  EXPECT_EQ(transcriber->uploads.size(), 1u);
  // Back to idle, so the microphone is free for the next recording.
  EXPECT_EQ(dictation->state().phase, DictationPhase::idle);
}

TEST_F(CardAnswersTest, AnAccountAskedForMustBeGivenBeforeThePasswordGoes) {
  open({{{"kind", "question"},
         {"status", "pending"},
         {"secret", true},
         {"askUsername", true},
         {"saveOffer", {{"site", "zomato.com"}}},
         {"title", "Your Zomato password"}}});
  // A QLineEdit, since only that has an echo mode to hide what is typed.
  auto* password = control<QLineEdit>("answer-field");
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  password->setText("hunter2");
  // The account name is still empty, so this press must stop at the error under that field and
  // keep the password on the device.
  press("answer-send");
  settleUi();
  EXPECT_NE(control("login-username-error"), nullptr);
  EXPECT_TRUE(answers().empty());

  // Both fields are looked up and filled again instead of using `password`, so the test holds even
  // if showing the error has rebuilt them.
  control<QLineEdit>("login-username")->setText("  me@example.com ");
  control<QLineEdit>("answer-field")->setText("hunter2");
  press("answer-send");
  ASSERT_TRUE(runUntil([&] { return resolved(); }));
  const std::vector<Json> sent = answers();
  ASSERT_EQ(sent.size(), 1u);
  // The account name is trimmed. `save` is true although the test touches no such control, so an
  // offer to save counts as accepted unless the user changes it.
  EXPECT_EQ(sent[0], (Json{{"choice", "answer"},
                           {"answer", "hunter2"},
                           {"save", true},
                           {"username", "me@example.com"}}));
}

TEST_F(CardAnswersTest, TheCountdownStopsItsSendAndOffersToSendAgain) {
  // The send exists twice under the id s1: here at the service, where the stop request finds it,
  // and inside the card, which draws the countdown. Thirty seconds leave ample time for the press.
  store.addSend({{"id", "s1"},
                 {"at", FakeConversations::isoNow(std::chrono::seconds(30))},
                 {"seconds", 30},
                 {"to", "Asha"},
                 {"text", "Running late"},
                 {"state", "waiting"},
                 {"app", "WhatsApp"},
                 {"toolkit", "whatsapp"}});
  open({{{"kind", "countdown"},
         {"status", "pending"},
         {"title", "Message to Asha"},
         {"send",
          {{"id", "s1"},
           {"at", FakeConversations::isoNow(std::chrono::seconds(30))},
           {"seconds", 30},
           {"text", "Running late"},
           {"state", "waiting"}}}}});
  press("send-stop");
  // Waits for the button that replaces the countdown's own, which appears only after the service
  // has accepted the stop.
  ASSERT_TRUE(runUntil([&] { return control("send-again") != nullptr; }));
  EXPECT_EQ(service.count("POST", "/v1/sends/s1/stop"), 1);
  // A stopped send must not keep a button that would send it at once.
  EXPECT_EQ(control("send-now"), nullptr);
  EXPECT_EQ(control<StyledText>("send-countdown-status")->text(), "Stopped, not sent");
}

TEST_F(CardAnswersTest, AnOverdueCountdownKeepsItsCardAndFocusWhileItReads) {
  // Due a second ago on the screen's clock.
  const Json send = {{"id", "s2"},
                     {"at", clock->now().addSecs(-1).toString(Qt::ISODateWithMs).toStdString()},
                     {"seconds", 30},
                     {"to", "Asha"},
                     {"text", "Running late"},
                     {"state", "waiting"}};
  // The service and the card get the very same send, so each read returns what is already shown
  // and gives no reason to draw anything new.
  store.addSend(send);
  open({{{"kind", "countdown"},
         {"status", "pending"},
         {"title", "Message to Asha"},
         {"send", send}}});
  // A QPointer turns null when its widget is destroyed. That lets the checks after the reads tell
  // the same widget from a new one with the same name.
  QPointer<QWidget> box = control("send-countdown");
  QPointer<QWidget> now = control("send-now");
  ASSERT_TRUE(box && now);
  auto* view = cardView()->findChild<CountdownCardView*>();
  ASSERT_NE(view, nullptr);
  // A rebuilt card would lose the focus, so it is set here and looked for at the end.
  now->setFocus();
  // Three reads, about one a second: each comes back still waiting.
  for (int tick = 0; tick < 15; ++tick) {
    clock->advance(SendCountdown::kTick);
    ASSERT_TRUE(runUntil([&] { return !view->countdown()->busy(); }));
  }
  settleUi();
  // Makes sure the reads really took place; without them, unchanged widgets would prove nothing.
  ASSERT_GE(service.count("GET", "/v1/sends/s2"), 3);
  EXPECT_EQ(control("send-countdown"), box.data());
  // Pointer equality means the button outlived the reads and was not replaced by one of the same
  // name.
  EXPECT_EQ(control("send-now"), now.data());
  EXPECT_TRUE(now->isEnabled());
  // Asks the window which child holds its focus instead of using hasFocus(), which would also need
  // the window to be the active one.
  EXPECT_EQ(now->window()->focusWidget(), now.data());
}

TEST_F(CardAnswersTest, APaymentCardIsDrawnByThePaymentsAndSaysPaidOnce) {
  open({{{"kind", "payment"},
         {"status", "pending"},
         {"title", "Pay for the tickets"},
         {"payment",
          {{"upi", {{"uri", "upi://pay?pa=tickets@okaxis&pn=City&am=499.00&cu=INR"}}},
           {"total", "₹499"},
           {"site", "City Cinemas"}}}}},
       {}, true);
  // The payments' view was registered through the last argument of open(), so the slot must
  // contain a PaymentCard and not the generic drawing.
  ASSERT_NE(cardView(), nullptr);
  ASSERT_NE(cardView()->findChild<PaymentCard*>(), nullptr);
  // Guarded because the first click may delete the button. The loop tests the pointer before each
  // click, so the second is skipped instead of reaching freed memory.
  QPointer<QWidget> paid = control("payment-paid");
  ASSERT_NE(paid, nullptr);
  // A double click: the second press comes before anything redraws.
  for (int i = 0; i < 2 && paid; ++i)
    QTest::mouseClick(paid, Qt::LeftButton, {}, paid->rect().center());
  ASSERT_TRUE(runUntil([&] { return resolved(); }));
  const std::vector<Json> sent = answers();
  ASSERT_EQ(sent.size(), 1u);
  // Only the answer is compared; the body may carry other keys.
  EXPECT_EQ(sent[0].value("answer", ""), "paid");
}

// A step that asks for a person's number is answered with a contact: told in words the service
// reads into one line, or picked from the device's contacts, which this desktop cannot read.
class ContactStepTest : public CardAnswersTest {
 protected:
  // Without a step the key is left out altogether, not sent as null or as an empty text.
  static Json stepQuestion(const std::string& title, const std::optional<std::string>& step) {
    Json card{{"kind", "question"}, {"status", "pending"}, {"title", title}};
    if (step) card["step"] = *step;
    return card;
  }
  // The service belongs to the base class, so it exists by now, and the routes are in place before
  // any test opens the screen.
  ContactStepTest() { installConnectionRoutes(service); }

  // The words go in first, since the send button exists only once the field holds enough of them.
  // The field is filled in one go, replacing whatever was there.
  void tell(const QString& words, const QString& key = QStringLiteral("card1")) {
    auto* field = control<QPlainTextEdit>("tell-brivo-field", key);
    ASSERT_NE(field, nullptr);
    field->setPlainText(words);
    press("tell-brivo-send", key);
  }
};

TEST_F(ContactStepTest, ToldWordsGoUpAsTheContactLineTheServiceReadOrAsTheyAre) {
  open({stepQuestion("What is your cook's phone number?", "STEP 2 OF 3"),
        stepQuestion("And your driver's mobile number?", "STEP 3 OF 3")});
  // The contact step takes the place of the usual answer field; a card never offers both.
  ASSERT_NE(control("contact-step"), nullptr);
  EXPECT_EQ(control("answer-field"), nullptr);

  // Two characters say nothing: the button stays the microphone and Enter reads nothing.
  auto* field = control<QPlainTextEdit>("tell-brivo-field");
  field->setPlainText(QStringLiteral("Hi"));
  EXPECT_EQ(control("tell-brivo-send"), nullptr);
  EXPECT_NE(control("tell-brivo-mic"), nullptr);
  QTest::keyClick(field, Qt::Key_Return);
  settleUi();
  EXPECT_EQ(service.count("POST", "/v1/connections/parse"), 0);

  // The words are sent to be read without the spaces around them. The answer to the card is then
  // the line made from what came back, the name and the number joined as "Tavni: 98765 43210".
  tell(QStringLiteral("  My cook is Tavni, her number is 98765 43210  "));
  ASSERT_TRUE(runUntil([&] { return resolved(); }));
  EXPECT_EQ(Json::parse(service.requestsTo("POST", "/v1/connections/parse")[0].body),
            (Json{{"text", "My cook is Tavni, her number is 98765 43210"}}));
  ASSERT_EQ(answers().size(), 1u);
  EXPECT_EQ(answers()[0], (Json{{"choice", "answer"}, {"answer", "Tavni: 98765 43210"}}));

  // The service cannot read the words: they go up trimmed, once.
  service.enqueue("POST", "/v1/connections/parse",
                  FakeService::Response::json(500, R"({"error":{"message":"Down"}})"));
  tell(QStringLiteral(" ask Ravi "), QStringLiteral("card2"));
  ASSERT_TRUE(runUntil([&] { return resolved("card2"); }));
  // The failed reading does not count as an answer: the card's own request is sent afterwards, and
  // once.
  ASSERT_EQ(answers("card2").size(), 1u);
  EXPECT_EQ(answers("card2")[0], (Json{{"choice", "answer"}, {"answer", "ask Ravi"}}));
}

TEST_F(ContactStepTest, PickingAContactSaysTheContactsCannotBeReadAndSendsNothing) {
  open({stepQuestion("What is your cook's phone number?", "STEP 2 OF 3")});
  press("contact-step-pick");
  settleUi();
  QWidget* picker = window->findChild<QWidget*>("contact-picker");
  // The picker is looked up again on each pass, since it may not be there yet or may be replaced
  // while the contacts are being read. The note appears only after that reading has failed.
  ASSERT_TRUE(runUntil([&] {
    picker = window->findChild<QWidget*>("contact-picker");
    return picker && picker->findChild<StyledText*>("contact-picker-note");
  }));
  EXPECT_EQ(picker->findChild<StyledText*>("contact-picker-note")->text(),
            QString::fromUtf8("Your contacts couldn’t be read. Try again."));
  // The sheet is closed before the last check, so neither opening the picker nor leaving it may
  // answer the card.
  BrivoSheet::of(picker)->dismiss();
  settleUi();
  EXPECT_TRUE(answers().empty());
}

// Which input a question gets: the contact step only for a step that asks for a person's number.
struct InputCase {
  const char* name;
  const char* title;
  // No value stands for a question without a step label, which never gets the contact step.
  std::optional<std::string> step;
  bool contactStep;
};

class QuestionInputTest : public ContactStepTest,
                          public ::testing::WithParamInterface<InputCase> {};

TEST_P(QuestionInputTest, TakesTheContactStepOnlyForAStepAskingForANumber) {
  open({stepQuestion(GetParam().title, GetParam().step)});
  // The two checks mirror each other, so exactly one of the inputs is present in each case.
  EXPECT_EQ(control("contact-step") != nullptr, GetParam().contactStep);
  EXPECT_EQ(control("answer-field") != nullptr, !GetParam().contactStep);
}

// The label and the wording must both fit. The same mobile number question gets the contact step
// with "STEP 1" and the plain field without it. A booking number is a number but not a person's,
// and "Call her on the phone" names a phone without asking for anything. "Share the phone contact"
// counts even without a question mark.
INSTANTIATE_TEST_SUITE_P(
    Questions, QuestionInputTest,
    ::testing::Values(InputCase{"StepAsksForAMobileNumber", "What is her mobile number?", "STEP 1",
                                true},
                      InputCase{"StepSpeaksOfContacts", "Share the phone contact", "STEP 1", true},
                      InputCase{"NoStepLabel", "What is her mobile number?", std::nullopt, false},
                      InputCase{"ANumberOfAThing", "What is your booking number?", "STEP 1", false},
                      InputCase{"NotAQuestion", "Call her on the phone", "STEP 1", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A title the service sends at any length takes two lines at most, in every kind of card.
struct LongTitleCase {
  const char* name;
  Json card;
  // The title's object name, which differs because the payment card draws its title itself.
  const char* titleKey;
  // Passed on to open(). False by default, so just the payment row has to set it.
  bool payments = false;
};

std::vector<LongTitleCase> longTitleCases() {
  // One word of 5000 letters with no space to break at, so the title has to be cut within the word
  // and cannot rely on wrapping between words.
  const std::string title(5000, 'w');
  return {
      {"Generic", {{"kind", "approval"}, {"status", "pending"}, {"title", title}}, "card-title"},
      {"Rows",
       {{"kind", "question"},
        {"status", "answered"},
        {"title", title},
        {"rows", Json::array({{{"title", "Rent paid"}, {"detail", "On Monday"}}})}},
       "card-title"},
      {"Payment",
       {{"kind", "payment"},
        {"status", "pending"},
        {"title", title},
        {"payment",
         {{"upi", {{"uri", "upi://pay?pa=tickets@okaxis&pn=City&am=499.00&cu=INR"}}},
          {"total", "₹499"},
          {"site", "City Cinemas"}}}},
       "payment-title",
       true},
  };
}

class LongTitleTest : public CardAnswersTest,
                      public ::testing::WithParamInterface<LongTitleCase> {};

TEST_P(LongTitleTest, TakesTwoLinesAtMost) {
  open({GetParam().card}, {}, GetParam().payments);
  ASSERT_NE(cardView(), nullptr);
  auto* title = control<StyledText>(QString::fromLatin1(GetParam().titleKey));
  ASSERT_NE(title, nullptr);
  // Asks for the lines at the width the title really got in the card, so the layout must be
  // finished, as it is after open().
  const QStringList lines = title->visibleLines(title->width());
  EXPECT_EQ(lines.size(), 2);
  // The second line must end in an ellipsis (U+2026), the sign that text was cut off. value(1)
  // gives an empty string if there is just one line, so the test fails here without reading past
  // the list.
  EXPECT_TRUE(lines.value(1).endsWith(QChar(0x2026))) << lines.value(1).toStdString();
  // Two lines plus up to one line's height of slack, which still rules out a title that reserves
  // room for all its text.
  EXPECT_LE(title->height(), 3 * textLineBox(title->textStyle()));
  // The card as a whole must fit in the window, not the title alone.
  EXPECT_LT(cardView()->height(), window->height());
}

INSTANTIATE_TEST_SUITE_P(Cards, LongTitleTest, ::testing::ValuesIn(longTitleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
