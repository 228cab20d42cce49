/*
 * Checks how the JSON of a card turns into what a person reads and what a press sends. The
 * CardLook tests need no service: they parse a card, ask the registry which view takes it and
 * cardLookOf for its words, buttons and icon, and compare these with expected values. The
 * CardAnswerTest tests put cards in a fake store, open the thread and pass a button's own choice
 * and answer to resolveCard, then read the request that arrived. cardLookOf joins the two halves,
 * since the look that labels a button also carries what the button sends. Cards must be stored
 * before the thread is opened and settled.
 */
#include <gtest/gtest.h>

#include <memory>

#include "card_kit/card_kinds.h"
#include "core/utils/log.h"
#include "features/conversations/cards/domain/generic_card_look.h"
#include "features/conversations/conversations_fixture.h"
#include "features/tasks/presentation/widgets/payment_card.h"

namespace {

// Takes Json by value so that the tests can pass a bare braced list, which is converted to an
// object on the way in.
MessageCard lookCardOf(Json json) { return MessageCard::fromJson(json); }

// A single item, so an answer made only of media ids can name nothing but md1.
const Json kMedia = Json::array({{{"id", "md1"}, {"name", "a.jpg"}, {"mime", "image/jpeg"}}});

// The view name and the look come from separate calls, and each row pins both. A change to how
// views are matched can therefore fail a row whose words and buttons are still right, and the
// other way round.
TEST(CardLook, DrawsEachCardAsItsKindAndStatusSay) {
  struct Case {
    const char* name;
    Json card;
    const char* view;  // the name of the view that takes the card
    QString kindLabel;
    QString title;
    QStringList buttons;  // label, with "!" when disabled
    // nullopt means no chip at all, which is not the same as a chip with an empty label. In the
    // table the pending cards have no chip, while the settled ones have a chip and no buttons.
    std::optional<QString> chip;
    CardIcon icon;
    CardTone tone;
  };
  // Json::array states that this is a list. Nested braces alone can be read as either a list or an
  // object.
  const Json rows = Json::array({{{"title", "Lunch"}}});
  // Several rows come in pairs that differ by one field. Rows change an approval's view to info
  // but leave its label and buttons alone; a task id moves it from generic to browser-approval;
  // "send" does the same for a countdown. A denied mail reads "Not sent" in a muted tone where
  // another denial reads "Denied" in the danger tone. A connect card without a url keeps its
  // sign-in button, but disabled.
  const std::vector<Case> cases = {
      {"rows win",
       {{"kind", "approval"}, {"status", "pending"}, {"rows", rows}},
       "info",
       "NEEDS YOUR APPROVAL",
       "Brivo needs your OK to carry on",
       {"Approve", "Deny"},
       std::nullopt,
       CardIcon::checkOutlined,
       CardTone::ink},
      {"unrecognised approval",
       {{"kind", "approval"}, {"status", "pending"}, {"title", "Book?"}},
       "generic",
       "NEEDS YOUR APPROVAL",
       "Book?",
       {"Approve", "Deny"},
       std::nullopt,
       CardIcon::checkOutlined,
       CardTone::ink},
      {"recognised approval",
       {{"kind", "approval"}, {"status", "pending"}, {"taskId", "t1"}},
       "browser-approval",
       "NEEDS YOUR APPROVAL",
       "Brivo needs your OK to carry on",
       {"Approve", "Deny"},
       std::nullopt,
       CardIcon::checkOutlined,
       CardTone::ink},
      {"mail approval",
       {{"kind", "approval"}, {"status", "pending"}, {"email", true}},
       "generic",
       "NEEDS YOUR APPROVAL",
       "Brivo needs your OK to carry on",
       {"Approve", "Not now"},
       std::nullopt,
       CardIcon::checkOutlined,
       CardTone::ink},
      {"mail denied",
       {{"kind", "approval"}, {"status", "denied"}, {"email", true}},
       "generic",
       "NEEDS YOUR APPROVAL",
       "Brivo needs your OK to carry on",
       {},
       "Not sent",
       CardIcon::cancel,
       CardTone::muted},
      {"denied",
       {{"kind", "approval"}, {"status", "denied"}},
       "generic",
       "NEEDS YOUR APPROVAL",
       "Brivo needs your OK to carry on",
       {},
       "Denied",
       CardIcon::cancel,
       CardTone::danger},
      {"connect without toolkit",
       {{"kind", "connect"}, {"status", "pending"}},
       "generic",
       "CONNECT AN APP",
       "Connect an app to carry on",
       {"Open sign-in!", "Not now"},
       std::nullopt,
       CardIcon::link,
       CardTone::ink},
      {"connect in app",
       {{"kind", "connect"}, {"status", "pending"}, {"toolkit", "gmail"}, {"url", "/apps/gmail"}},
       "generic",
       "CONNECT GMAIL",
       "Connect an app to carry on",
       {"Connect", "Not now"},
       std::nullopt,
       CardIcon::link,
       CardTone::ink},
      {"question",
       {{"kind", "question"}, {"status", "pending"}},
       "question",
       "QUESTION",
       "Brivo has a question",
       {},
       std::nullopt,
       CardIcon::checkOutlined,
       CardTone::ink},
      {"meeting invite",
       {{"kind", "question"}, {"status", "pending"}, {"look", "invite"}},
       "invite",
       "QUESTION",
       "Brivo has a question",
       {},
       std::nullopt,
       CardIcon::checkOutlined,
       CardTone::ink},
      {"countdown with send",
       {{"kind", "countdown"},
        {"status", "pending"},
        {"send",
         {{"id", "s1"},
          {"at", "2026-01-01T10:00:00Z"},
          {"seconds", 30},
          {"text", "Running late"},
          {"state", "waiting"}}}},
       "countdown",
       "SENDING",
       "Sending",
       {},
       std::nullopt,
       CardIcon::checkOutlined,
       CardTone::ink},
      {"human check",
       {{"kind", "human_check"}, {"status", "pending"}},
       "generic",
       "HUMAN CHECK",
       "Confirm you’re human",
       {"Open and tap the check"},
       std::nullopt,
       CardIcon::checkOutlined,
       CardTone::ink},
      {"takeover without task",
       {{"kind", "takeover"}, {"status", "pending"}},
       "generic",
       "YOU HAVE THE BROWSER",
       "You have the browser",
       {"Drive the browser", "Hand back!"},
       std::nullopt,
       CardIcon::checkOutlined,
       CardTone::ink},
      {"countdown without send",
       {{"kind", "countdown"}, {"status", "pending"}},
       "generic",
       "SENDING",
       "Sending",
       {},
       std::nullopt,
       CardIcon::checkOutlined,
       CardTone::ink},
      {"payment answered",
       {{"kind", "payment"}, {"status", "answered"}},
       "payment",
       "PAYMENT",
       "Payment",
       {},
       "Not paid",
       CardIcon::checkFilled,
       CardTone::success},
      {"expired",
       {{"kind", "question"}, {"status", "expired"}},
       "question",
       "QUESTION",
       "Brivo has a question",
       {},
       "Expired",
       CardIcon::history,
       CardTone::muted},
      {"changed",
       {{"kind", "approval"}, {"status", "changed"}},
       "generic",
       "NEEDS YOUR APPROVAL",
       "Brivo needs your OK to carry on",
       {},
       "Changed",
       CardIcon::edit,
       CardTone::muted},
  };
  // The same three registrations as in the gallery, in the same order. The view names in the table
  // count on all of them being present: an approval with a task id, for example, is generic until
  // the browser's cards are registered.
  CardKinds kinds;
  registerConversationCards(kinds);
  registerBrowserCards(kinds);
  registerPaymentCards(kinds);
  // EXPECT lets one row report all its differences and the later rows still run; the trace adds
  // the row's name to each failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MessageCard card = lookCardOf(c.card);
    EXPECT_EQ(kinds.viewFor(card), c.view);
    const CardLook look = cardLookOf(card);
    EXPECT_EQ(look.kindLabel, c.kindLabel);
    EXPECT_EQ(look.title, c.title);
    QStringList buttons;
    // Folds the label and the enabled state into one string, so a disabled "Open sign-in" is
    // compared as "Open sign-in!" and one list comparison covers labels, order and state.
    for (const CardButtonLook& b : look.buttons) buttons << b.label + (b.enabled ? "" : "!");
    EXPECT_EQ(buttons, c.buttons);
    // Only the chip's label is compared. Mapping it to an optional keeps a missing chip apart from
    // one with other words.
    EXPECT_EQ(look.chip ? std::optional(look.chip->label) : std::nullopt, c.chip);
    EXPECT_EQ(look.icon, c.icon);
    EXPECT_EQ(look.iconTone, c.tone);
  }
}

TEST(CardLook, RowsStandOnOneLineOnlyWhenShortAndUnbroken) {
  // The limit is inclusive: 64 characters stay on one line and 65 do not. A line break rules it
  // out at any length, as the nine characters of "two\nlines" show.
  EXPECT_TRUE(CardRow::of("To", QString(64, 'a')).oneLine);
  EXPECT_FALSE(CardRow::of("To", QString(65, 'a')).oneLine);
  EXPECT_FALSE(CardRow::of("To", "two\nlines").oneLine);
  // Characters, not UTF-16 units: 64 emoji still fit.
  EXPECT_TRUE(CardRow::of("To", QString("😀").repeated(64)).oneLine);
}

TEST(CardLook, AnswerRowsAndMediaRows) {
  const MessageCard mail =
      lookCardOf({{"kind", "approval"}, {"status", "pending"}, {"email", true}});
  EXPECT_EQ(cardLookOf(mail).hintLine, "Want it different? Just tell me.");

  const MessageCard answered =
      lookCardOf({{"kind", "approval"}, {"status", "approved"}, {"answer", "yes please"}});
  EXPECT_EQ(cardLookOf(answered).rows, QList<CardRow>{CardRow::of("Your answer", "yes please")});

  const Json use = Json::array({{{"id", "acc-1"}, {"address", "me@example.com"}}});
  EXPECT_EQ(
      cardLookOf(
          lookCardOf(
              {{"kind", "connect"}, {"status", "answered"}, {"use", use}, {"answer", "acc-1"}}))
          .rows,
      QList<CardRow>{CardRow::of("Using", "me@example.com")});
  // An id that is not among the offered accounts gives no row, so the raw acc-9 is never put in
  // front of the user.
  EXPECT_TRUE(
      cardLookOf(
          lookCardOf(
              {{"kind", "connect"}, {"status", "answered"}, {"use", use}, {"answer", "acc-9"}}))
          .rows.isEmpty());

  // The text is split at commas and trimmed, and every piece has to be a known id; naming one
  // twice is fine. "md1 and more" is a single piece that matches nothing. Blank pieces alone do
  // not count as ids, so " , " is false and not true for want of a mismatch.
  EXPECT_TRUE(onlyMediaIds("md1, md1", lookCardOf({{"media", kMedia}}).media));
  EXPECT_FALSE(onlyMediaIds("md1 and more", lookCardOf({{"media", kMedia}}).media));
  EXPECT_FALSE(onlyMediaIds(" , ", lookCardOf({{"media", kMedia}}).media));
}

TEST(CardLook, DontAskAgainTurnsApproveIntoAlwaysOnlyWithARule) {
  // Holds the state of the tick box between redraws. The box matters only through approveChoice,
  // which turns from approve to always while it is ticked.
  ApprovalActions withRule(QString("booking tables"));
  EXPECT_EQ(withRule.approveChoice(), CardChoice::approve);
  // The return value says whether the tick was taken. The refused call leaves the state alone,
  // which is why the same tick succeeds on the next line once busy is false.
  EXPECT_FALSE(withRule.setDontAsk(true, /*busy=*/true));  // no flip while answering
  EXPECT_TRUE(withRule.setDontAsk(true, false));
  EXPECT_EQ(withRule.approveChoice(), CardChoice::always);
  EXPECT_EQ(withRule.box(false)->text(), "Don’t ask again: booking tables");
  // While busy the box is still there, only disabled, so the card does not lose a line in the
  // middle of an answer.
  EXPECT_FALSE(withRule.box(true)->enabled);
  withRule.setDontAsk(false, false);
  EXPECT_EQ(withRule.approveChoice(), CardChoice::approve);

  // A rule made of spaces counts as no rule: there is no box to draw, a tick is refused and
  // approving stays a single approval.
  ApprovalActions noRule(QString("  "));
  EXPECT_FALSE(noRule.setDontAsk(true, false));
  EXPECT_EQ(noRule.approveChoice(), CardChoice::approve);
  EXPECT_EQ(noRule.box(false), std::nullopt);

  const MessageCard card = lookCardOf({{"kind", "approval"}, {"status", "pending"}});
  // The box is off at this point, so the first button sends a plain approve. A look is a picture
  // of the state when it was made: ticking the box afterwards takes effect only in the new look
  // asked for below.
  const CardLook ticked = cardLookOf(card, {false, false, &withRule});
  EXPECT_EQ(ticked.buttons[0].sends->choice, CardChoice::approve);
  withRule.setDontAsk(true, false);
  EXPECT_EQ(cardLookOf(card, {false, false, &withRule}).buttons[0].sends->choice,
            CardChoice::always);
  // The first flag marks the card as busy. The button stays in the list but is disabled, and the
  // spinner shows.
  const CardLook busy = cardLookOf(card, {true, false, &withRule});
  EXPECT_FALSE(busy.buttons[0].enabled);
  EXPECT_TRUE(busy.showsSpinner);
}

// Answers a card the way the thread screen does for a pressed button.
class CardAnswerTest : public ThreadFixture {
 protected:
  // The conversation is added before start(), so it is already there when the thread side comes
  // up.
  void SetUp() override {
    addConversation("c1");
    start();
  }
  // Reads the card back from the store, so the message is parsed from what the service holds and
  // not from the literal in the test. It takes the newest entry, which is right only straight
  // after the add.
  Message add(const std::string& id, Json card) {
    store.addMessage({{"id", id},
                      {"conversationId", "c1"},
                      {"role", "card"},
                      {"text", ""},
                      {"card", card},
                      {"createdAt", FakeConversations::isoNow()}});
    return Message::fromJson(store.messagesOf("c1").back());
  }
  // Reads `sends` without a check, so it is only for buttons that carry a choice. The callers keep
  // the message and the button in variables until the task is done, as the task is handed parts of
  // both.
  QCoro::Task<> press(ThreadNotifier& t, const Message& m, const CardButtonLook& b) {
    return t.resolveCard(m, b.sends->choice, b.sends->answer);
  }
};

TEST_F(CardAnswerTest, EachButtonSendsTheRequestOfItsRow) {
  const Json use = Json::array({{{"id", "acc-1"}, {"address", "me@example.com"}},
                                {{"id", "acc-2"}, {"address", "work@example.com"}},
                                {{"id", "acc-3"}, {"address", "old@example.com"}}});
  // The id serves twice, as the message's id and as the last part of the request path. The body
  // lists only the fields to compare.
  struct Case {
    const char* id;
    Json card;
    QString label;
    Json body;
  };
  // k1 and k2 are the same card with different buttons pressed, giving acc-2 and acc-3, so code
  // that always sent the first account would fail. a3 shows that "Not now" on a mail is still a
  // deny.
  const std::vector<Case> cases = {
      {"a1", {{"kind", "approval"}, {"status", "pending"}}, "Approve", {{"choice", "approve"}}},
      {"a2", {{"kind", "approval"}, {"status", "pending"}}, "Deny", {{"choice", "deny"}}},
      {"a3",
       {{"kind", "approval"}, {"status", "pending"}, {"email", true}},
       "Not now",
       {{"choice", "deny"}}},
      {"k1",
       {{"kind", "connect"}, {"status", "pending"}, {"use", use}},
       "Use work@example.com",
       {{"choice", "answer"}, {"answer", "acc-2"}}},
      {"k2",
       {{"kind", "connect"}, {"status", "pending"}, {"use", use}},
       "Use old@example.com",
       {{"choice", "answer"}, {"answer", "acc-3"}}},
      {"k3", {{"kind", "connect"}, {"status", "pending"}}, "Not now", {{"choice", "deny"}}},
  };
  std::vector<Message> messages;
  // All six cards are stored before the thread is opened, so one open loads them all.
  for (const Case& c : cases) messages.push_back(add(c.id, c.card));
  ThreadNotifier& t = open("c1");
  settle("c1");
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.id);
    const CardLook look = cardLookOf(*messages[i].card);
    // The button is found by the label a person would read. The assert has to stop the test when
    // it is missing, because the end iterator is dereferenced next; `look` is a named variable so
    // that the iterator stays valid.
    const auto button = std::find_if(look.buttons.begin(), look.buttons.end(),
                                     [&](const CardButtonLook& b) { return b.label == c.label; });
    ASSERT_NE(button, look.buttons.end());
    call(press(t, messages[i], *button));
    // Requests are picked out by the card's own path, so the posts of earlier rows do not disturb
    // the count of one.
    const auto sent = service.requestsTo("POST", std::string("/v1/cards/") + c.id);
    ASSERT_EQ(sent.size(), 1u);
    const Json got = body(sent[0]);
    EXPECT_EQ(got["choice"], c.body["choice"]);
    // A missing answer becomes null on both sides. An approve row therefore fails if an answer is
    // sent along, while k1 has to match "acc-2".
    EXPECT_EQ(got.value("answer", Json()), c.body.value("answer", Json()));
  }
  // The three account buttons keep the order of the offered accounts.
  QStringList labels;
  // messages[3] is k1. It is a copy made before the presses, so its card is still pending and
  // lists all its buttons.
  for (const auto& b : cardLookOf(*messages[3].card).buttons) labels << b.label;
  EXPECT_EQ(labels, QStringList({"Open sign-in", "Use me@example.com", "Use work@example.com",
                                 "Use old@example.com", "Not now"}));
}

TEST_F(CardAnswerTest, ADoublePressSendsOneAnswer) {
  const Message m = add("d1", {{"kind", "approval"}, {"status", "pending"}});
  ThreadNotifier& t = open("c1");
  settle("c1");
  const CardButtonLook approve = cardLookOf(*m.card).buttons[0];
  // A QCoro task starts running when it is called, so the first press has already marked the card
  // as resolving by the time the next line looks. It is kept and not waited for, which leaves it
  // open while the second press is made.
  auto first = press(t, m, approve);
  // The row redraws busy at once: its buttons no longer answer.
  EXPECT_FALSE(cardLookOf(*m.card, {thread("c1").resolving.contains("d1")}).buttons[0].enabled);
  // The second press is run to its end while the first is still open, and has to finish without a
  // request of its own. The count is taken only after both are done, so a late second post would
  // be seen.
  call(press(t, m, approve));
  call(std::move(first));
  EXPECT_EQ(service.count("POST", "/v1/cards/d1"), 1);
}

TEST_F(CardAnswerTest, ASecretAnswerReachesNoLogLine) {
  const Message m = add("s1", {{"kind", "question"},
                               {"status", "pending"},
                               {"secret", true},
                               {"title", "Enter the OTP sent to your phone"}});
  ThreadNotifier& t = open("c1");
  settle("c1");
  // Capturing begins before the first answer, so the lines of both the failed and the successful
  // attempt are searched.
  LogCapture log;
  // The queued 500 makes the first attempt throw, which covers the error path, where a request is
  // most likely to be written to a log. The same answer is then sent again and goes through.
  service.enqueue("POST", "/v1/cards/s1", FakeService::Response::json(500, "{}"));
  EXPECT_ANY_THROW(call(t.resolveCard(m, CardChoice::answer, QString("482913"))));
  call(t.resolveCard(m, CardChoice::answer, QString("482913")));
  // Shows that the code did travel in the request, so its absence from the log cannot be put down
  // to it never having been sent.
  EXPECT_EQ(body(service.requestsTo("POST", "/v1/cards/s1").back())["answer"], "482913");
  for (const QString& line : log.lines())
    EXPECT_FALSE(line.contains("482913")) << line.toStdString();
}

}  // namespace
