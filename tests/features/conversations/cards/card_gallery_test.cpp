// Every card view in the light and the dark theme, checked against its references. Set
// BRIVO_GALLERY_PNG to a path prefix to save each picture side by side for a look.
#include <QVBoxLayout>

#include "card_kit/card_kinds.h"
#include "core/design/app_theme.h"
#include "features/browser/presentation/widgets/browser_approval_card.h"
#include "features/conversations/cards/presentation/widgets/card_slot.h"
#include "features/conversations/cards/presentation/widgets/conversation_cards.h"
#include "features/tasks/presentation/widgets/payment_card.h"
#include "gallery_images.h"
#include "snapshot.h"
#include "widget_fixture.h"

namespace {

// The cards of a thread as the application registers them: a payment card is drawn by the
// payments' own view.
class CardGallery : public WidgetFixture {
 protected:
  // The base SetUp has to run first, since the container read here comes from the fixture. The
  // three registrations fill the one registry object which that container hands out, and
  // expectGallery later gives the same container to each slot. A card kind missing here would not
  // reach its own view in the pictures.
  void SetUp() override {
    WidgetFixture::SetUp();
    auto& cards = *container.read(cardKindsProvider);
    registerConversationCards(cards);
    registerBrowserCards(cards);
    registerPaymentCards(cards);
  }

  // Builds the message through MessageCard::fromJson instead of filling in a card by hand, so
  // every picture also depends on the parser. The creation time comes from the fixture's clock,
  // the same one that send() counts from.
  Message cardMessage(const QString& id, const Json& card) {
    Message m;
    m.id = id;
    m.conversationId = "c1";
    m.role = MessageRole::card;
    m.createdAt = clock->now();
    m.card = MessageCard::fromJson(card);
    return m;
  }

  // The deadline is worked out from the fixture's clock, not written as a fixed date. If that
  // clock says 10:00:00, the default gives "at" 10:00:20, which is a 30 second countdown with 10
  // seconds gone. Both countdown cards use the default, so they differ in state alone.
  Json send(const std::string& state, int secondsLeft = 20) {
    return Json{{"id", "s1"},
                {"at", clock->now().addSecs(secondsLeft).toString(Qt::ISODateWithMs).toStdString()},
                {"seconds", 30},
                {"to", "Asha"},
                {"text", "Running ten minutes late, see you at eight."},
                {"state", state},
                {"app", "WhatsApp"},
                {"toolkit", "whatsapp"}};
  }

  // The cards one under another on the page colour, 420 wide, in both themes.
  void expectGallery(const QString& name, const QList<Json>& cards, QList<bool> busy = {}) {
    // Index 0 is light and 1 is dark. Both pictures outlive the loop because the side by side
    // image and the reference check each take the pair.
    QImage shots[2];
    for (int i = 0; i < 2; ++i) {
      const AppTheme theme = i == 0 ? AppTheme::light() : AppTheme::dark();
      // The page has no parent, so this loop owns it, and the layout and slots go with it when it
      // is deleted. A new page is built for each theme, so nothing laid out in the light pass
      // carries over into the dark one. The scope is attached before any slot is added.
      auto* page = new QWidget;
      ProviderScope::attach(page, container);
      auto* column = new QVBoxLayout(page);
      column->setContentsMargins(12, 12, 12, 12);
      column->setSpacing(12);
      for (qsizetype c = 0; c < cards.size(); ++c) {
        const Message m = cardMessage(QStringLiteral("m%1").arg(c), cards[c]);
        // The busy list may be shorter than the cards: the size is tested before the index, so
        // {true} with three cards makes only the first busy. The galleries below leave it empty,
        // which draws every card idle. Each slot gets a CardHost of its own.
        column->addWidget(
            new CardSlot({m, c < busy.size() && busy[c]}, std::make_shared<CardHost>(), container));
      }
      page->setAutoFillBackground(true);
      theme.applyTo(page);
      // 444 is the 420 of a card plus the 12 margin on either side. Changing the margins means
      // changing this number and the one given to heightForWidth below.
      page->setFixedWidth(444);
      page->show();
      settle();
      settleLayouts();
      // Wrapped text makes the height depend on the width, so the height is asked for only once
      // the width is fixed and the layouts have settled. QWidget answers -1 when nothing in its
      // layout has such a height, so a gallery needs at least one card that wraps. The second
      // settling places the cards at the final size before the grab.
      page->setFixedHeight(page->heightForWidth(444));
      settleLayouts();
      shots[i] = page->grab().toImage();
      // Guards against an empty picture: more than 0.02 of the page has to stand out from the
      // background colour. It is an EXPECT, so a failure still lets the page be taken down and the
      // other theme be drawn.
      EXPECT_GT(inkShare(shots[i], theme.palette->background, 2), 0.02);
      // The scope is detached while the page still exists, as it is found by the page's pointer.
      // The last settle lets leftover events run before the next page is built.
      ProviderScope::detach(page);
      delete page;
      settle();
    }
    // Saving comes ahead of the comparison, so the picture is there to look at even when the check
    // fails. A prefix of /tmp/g and the name cards-invites give /tmp/g-cards-invites.png; an empty
    // variable counts as unset.
    const QByteArray out = qgetenv("BRIVO_GALLERY_PNG");
    if (!out.isEmpty())
      sideBySide(shots[0], shots[1]).save(QString::fromLocal8Bit(out) + "-" + name + ".png");
    expectThemedSnapshots(shots, name);
  }
};

// None of these has a task id or rows, so they all go to the generic view. The two mail cards
// carry the same words and differ only in status, which sets the pending buttons beside the denied
// outcome. The first detail runs over three lines and comes with a rule for not asking again.
TEST_F(CardGallery, Approvals) {
  expectGallery(
      "cards-approvals",
      {Json{{"kind", "approval"},
            {"status", "pending"},
            {"title", "Book the table for four at 8 pm?"},
            {"detail", "Place: Olive Bistro\nWhen: Friday 8 pm\nThey hold tables for 15 minutes."},
            {"alwaysAllows", "booking tables under 4 people"}},
       Json{{"kind", "approval"},
            {"status", "denied"},
            {"email", true},
            {"title", "Send this reply to Priya?"},
            {"detail", "Thanks, Friday works for me."}},
       Json{{"kind", "approval"},
            {"status", "pending"},
            {"email", true},
            {"title", "Send this reply to Priya?"},
            {"detail", "Thanks, Friday works for me."}},
       Json{{"kind", "approval"},
            {"status", "approved"},
            {"title", "Book the table for four at 8 pm?"},
            {"answer", "Yes"}}});
}

// The task id is what sends an approval to the browser's view; without it the same card would be
// drawn by the generic one. Both cards share one action, so the pictures differ by status, by the
// second detail line and by the rule.
TEST_F(CardGallery, BrowserApprovals) {
  const Json action{{"label", "Pay"}, {"url", "https://www.swiggy.com/pay"}, {"kind", "click"}};
  expectGallery("cards-browser-approvals",
                {Json{{"kind", "approval"},
                      {"status", "pending"},
                      {"title", "Pay now."},
                      {"taskId", "t1"},
                      {"action", action},
                      {"detail", "Pay ₹499 at Swiggy\n Your rule: ask first"},
                      {"alwaysAllows", "paying Swiggy under ₹500"}},
                 Json{{"kind", "approval"},
                      {"status", "approved"},
                      {"title", "Pay now."},
                      {"taskId", "t1"},
                      {"action", action},
                      {"detail", "Pay ₹499 at Swiggy"}}});
}

// The first card offers two accounts, each of which gets a button. In the second the answer is an
// account id, which has to be looked up among the offered accounts to show an address. The
// takeover card has a task id because its hand back button is disabled without one.
TEST_F(CardGallery, ConnectAndBrowser) {
  expectGallery("cards-connect",
                {Json{{"kind", "connect"},
                      {"status", "pending"},
                      {"toolkit", "gmail"},
                      {"title", "Connect Gmail"},
                      {"url", "https://accounts.example.com/consent"},
                      {"use", Json::array({{{"id", "acc-1"}, {"address", "me@example.com"}},
                                           {{"id", "acc-2"}, {"address", "work@example.com"}}})}},
                 Json{{"kind", "connect"},
                      {"status", "answered"},
                      {"toolkit", ""},
                      {"answer", "acc-2"},
                      {"use", Json::array({{{"id", "acc-2"}, {"address", "work@example.com"}}})}},
                 Json{{"kind", "human_check"}, {"status", "pending"}, {"title", ""}},
                 Json{{"kind", "takeover"},
                      {"status", "pending"},
                      {"taskId", "t1"},
                      {"title", "Pick your seats, then hand the browser back"}}});
}

// Three shapes of open question: options with an extra action after them, a secret with a step
// line and no options, and a list whose look is "multi".
TEST_F(CardGallery, Questions) {
  expectGallery(
      "cards-questions",
      {Json{{"kind", "question"},
            {"status", "pending"},
            {"title", "Which time suits you?"},
            {"options", Json::array({"7 pm", "8 pm", "9 pm"})},
            {"actions", Json::array({{{"label", "None of these"}, {"style", "secondary"}}})}},
       Json{{"kind", "question"},
            {"status", "pending"},
            {"taskId", "t1"},
            {"secret", true},
            {"step", "SIGNING IN"},
            {"title", "Enter the OTP sent to your phone"}},
       Json{{"kind", "question"},
            {"status", "pending"},
            {"look", "multi"},
            {"title", "Which toppings?"},
            {"options", Json::array({"Olives", "Mushrooms", "Peppers"})}}});
}

// A step line on a plain question, with no secret, task or options beside it, kept in a gallery of
// its own so that its reference changes alone.
TEST_F(CardGallery, ContactStep) {
  expectGallery("cards-contact-step", {Json{{"kind", "question"},
                                            {"status", "pending"},
                                            {"step", "STEP 2 OF 3"},
                                            {"title", "What is your cook's phone number?"}}});
}

// The answered secret card really holds its answer in the data, so the reference pins what the
// view does with it. The expired card has no answer at all, unlike the answered one with the same
// title.
TEST_F(CardGallery, AnsweredQuestionsAndSignIn) {
  expectGallery(
      "cards-questions-answered",
      {Json{{"kind", "question"},
            {"status", "pending"},
            {"taskId", "t1"},
            {"secret", true},
            {"askUsername", true},
            {"saveOffer", {{"site", "zomato.com"}}},
            {"title", "Your Zomato password"}},
       Json{{"kind", "question"},
            {"status", "answered"},
            {"secret", true},
            {"title", "Your Zomato password"},
            {"answer", "hunter2"}},
       Json{{"kind", "question"},
            {"status", "answered"},
            {"title", "Which time suits you?"},
            {"answer", "8 pm"}},
       Json{{"kind", "question"}, {"status", "expired"}, {"title", "Which time suits you?"}}});
}

TEST_F(CardGallery, MeetingInvites) {
  // One text serves all three statuses, so the pictures differ only by what the status brings. It
  // has bold marks, a blank line and a second paragraph, which a one-line title would not
  // exercise.
  const std::string invite =
      "**Design review** with Priya and Arjun\n\nThursday, 3–4 pm · Meeting room 2";
  expectGallery(
      "cards-invites",
      {Json{{"kind", "question"},
            {"status", "pending"},
            {"look", "invite"},
            {"title", invite},
            {"options", Json::array({"Accept", "Decline", "Another time"})}},
       Json{{"kind", "question"},
            {"status", "answered"},
            {"look", "invite"},
            {"title", invite},
            {"answer", "Accept"}},
       Json{{"kind", "question"}, {"status", "expired"}, {"look", "invite"}, {"title", invite}}});
}

TEST_F(CardGallery, CountdownsPaymentAndDigest) {
  // A countdown gets its own view only when it carries "send", so both cards include it. The last
  // card is a question, but its rows take it to the info view. Its fourth row has no title, and
  // its detail says what should happen to it, so a row drawn by mistake would be plain to see in
  // the picture.
  expectGallery(
      "cards-countdown",
      {Json{{"kind", "countdown"},
            {"status", "pending"},
            {"title", "Message to Asha"},
            {"send", send("waiting")}},
       Json{{"kind", "countdown"},
            {"status", "pending"},
            {"title", "Message to Asha"},
            {"send", send("stopped")}},
       Json{{"kind", "payment"},
            {"status", "pending"},
            {"title", "Pay for the tickets"},
            {"payment",
             {{"upi", {{"uri", "upi://pay?pa=tickets@okaxis&pn=City%20Cinemas&am=499.00&cu=INR"}}},
              {"total", "₹499"},
              {"site", "City Cinemas"}}}},
       Json{{"kind", "question"},
            {"status", "answered"},
            {"title", "This week"},
            {"rows",
             Json::array({{{"title", "Rent paid"}, {"detail", "₹32,000 on Monday"}},
                          {{"title", "Electricity"}, {"detail", "Due Friday"}, {"badge", "Soon"}},
                          {{"icon", "status"}, {"title", "Checking your inbox"}},
                          {{"detail", "A row without a title is left out"}}})}}});
}

}  // namespace
