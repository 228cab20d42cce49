/*
 * Draws a payment request as a card and sends the user's reply to whoever hosts it. A changed card
 * goes through rebuild(), which throws the old content away and builds either the wallet-checkout
 * card or a frame with a header, title, payment details and buttons or an outcome line; an
 * unchanged card just refreshes its busy state. A tap runs send(), then sendNow(), which awaits
 * the host's callback while the buttons are disabled. The buttons stay disabled as long as either
 * the host's flag or the card's own is set. PaymentCardView wraps the same card for a thread and
 * forwards its answer there.
 */
#include "features/tasks/presentation/widgets/payment_card.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "card_kit/card_kinds.h"
#include "core/design/contrast.h"
#include "core/design/pills.h"
#include "core/design/shadows.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/text/readable_text.h"
#include "core/utils/log.h"
#include "core/widgets/brivo_loader.h"
#include "features/tasks/presentation/widgets/hold_countdown.h"
#include "features/tasks/presentation/widgets/link_pay_card.h"
#include "features/tasks/presentation/widgets/payment_block.h"
#include "features/tasks/presentation/widgets/payment_parts.h"

namespace {

// A card without a payment yields an empty request, so the callers can read its fields without
// checking: there is then no link, no expiry and no total.
PaymentRequest requestOf(const MessageCard& card) {
  return card.payment.value_or(PaymentRequest{});
}

}  // namespace

PaymentCard::PaymentCard(MessageCard card, PaymentAnswer answer, bool busy, QWidget* parent)
    : QWidget(parent), card_(std::move(card)), answer_(std::move(answer)), busy_(busy) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  rebuild();
  castOwnShadow(true);
}

// The frame is held by a guarded pointer, so a missing frame counts as not acting instead of being
// dereferenced.
bool PaymentCard::acting() const { return frame_ && frame_->acting(); }

void PaymentCard::castOwnShadow(bool cast) {
  if (!cast) {
    // Qt deletes the installed effect here, so graphicsEffect() is null afterwards and a later
    // call with true can install the shadows again.
    setGraphicsEffect(nullptr);
    return;
  }
  // On the card rather than on its frame inside it: the card, exactly as big as the frame, cut the
  // frame's shadow off at its edges in hard bands.
  if (!graphicsEffect())
    installBoxShadows(
        this,
        [this] {
          // Palette and acting state are read when the shadow asks for them, so a frame replaced
          // by rebuild() is followed without installing the effect again.
          const AppPalette p = AppPalette::of(this);
          return acting() ? p.shadowLarge : p.shadowSmall;
        },
        [] { return PaymentCardFrame::kRadius; });
}

void PaymentCard::setInputs(MessageCard card, bool busy) {
  // Stored before the comparison because both paths need it: the unchanged card passes it to its
  // present widgets, and rebuild() reads it for the new ones.
  busy_ = busy;
  // Rebuilding for an equal card would replace the buttons and restart the countdown widget for
  // nothing, so just the busy state is passed on.
  if (card == card_) {
    if (auto* link = findChild<LinkPayCard*>()) link->setBusy(busy_);
    applyBusy();
    return;
  }
  card_ = std::move(card);
  rebuild();
}

bool PaymentCard::saidPaid(const MessageCard& card) {
  // Case and surrounding spaces don't matter, so " Paid " counts. An approved card counts even if
  // it carries no answer.
  return (card.answer && card.answer->trimmed().toLower() == QLatin1String("paid")) ||
         card.status == CardStatus::approved;
}

QString PaymentCard::titleOf(const MessageCard& card) {
  // Trimmed before the test, so a title of nothing but spaces falls through to the built one. With
  // a total of "₹450" and a site label of "Shop" that is "Pay ₹450 on Shop".
  const QString title = readableTitle(card.title).trimmed();
  if (!title.isEmpty()) return title;
  const PaymentRequest request = requestOf(card);
  const QString site = request.siteLabel();
  if (request.total) return QStringLiteral("Pay ") + *request.total + QStringLiteral(" on ") + site;
  return QStringLiteral("Pay on ") + site;
}

QString PaymentCard::outcomeOf(const MessageCard& card) {
  const PaymentRequest request = requestOf(card);
  // Tested before the status: a card answered "paid" that has since expired still says the payment
  // is being checked, not that the hold ran out.
  if (saidPaid(card))
    return QStringLiteral("Checking your payment on ") + request.siteLabel() + QStringLiteral("…");
  if (card.status == CardStatus::expired)
    return request.expiresAt ? QStringLiteral("The hold ran out before this was paid.")
                             : QStringLiteral("This payment is no longer open.");
  if (card.status == CardStatus::cancelled) return QStringLiteral("Payment cancelled.");
  // The fallback for whatever status the tests above leave over. A pending card would end up here
  // too, so ask for the outcome once the card is no longer pending.
  return QStringLiteral("You chose not to pay.");
}

void PaymentCard::rebuild() {
  // The old content is hidden at once but deleted later, because a rebuild may be set off from a
  // click handler of one of its own buttons, which must outlive that call.
  if (content_) {
    column_->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
  }
  // With deletion deferred, the guarded pointers would still lead to the old widgets. Cleared
  // here, they stay null unless the pending branch below sets them, and applyBusy() skips null
  // ones.
  paid_ = nullptr;
  cancel_ = nullptr;
  spinner_ = nullptr;
  const PaymentRequest request = requestOf(card_);
  // A link decides the layout whatever the card's status, so the wallet-checkout card also draws
  // its own answered states.
  if (request.link) {
    setObjectName(QStringLiteral("payment-card-link"));
    content_ = new LinkPayCard(card_, *request.link, answer_, busy_, this);
    // Searched inside the new content, not the whole card, where the old frame may still be
    // waiting for deletion. acting() depends on this pointer.
    frame_ = content_->findChild<PaymentCardFrame*>();
    column_->addWidget(content_);
    update();
    return;
  }
  setObjectName(QStringLiteral("payment-card-host"));
  const bool pending = card_.status == CardStatus::pending;
  const QString site = request.siteLabel();
  auto* frame = new PaymentCardFrame(this);
  frame->setObjectName(QStringLiteral("payment-card"));
  frame->setActing(pending);
  content_ = frame;
  frame_ = frame;
  // Repaints the card itself, since its shadow depends on the frame's acting state, which may just
  // have changed.
  update();
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(18, 16, 18, 16);
  column->setSpacing(12);

  if (pending)
    column->addLayout(paymentHeaderRow(
        BrivoIcon::pauseCircle, [](const AppPalette& p) { return terracottaMark(p); },
        QStringLiteral("WAITING FOR YOU"),
        TextStyle{.size = 12, .weight = 600, .letterSpacing = 0.6}, ink, std::nullopt));
  else
    column->addLayout(
        paymentHeaderRow(BrivoIcon::payments, muted, QStringLiteral("BRIVO · PAYMENT"),
                         TextStyle{.size = 12, .weight = 500, .letterSpacing = 0.6}, muted,
                         cardStatusChip(card_, std::nullopt, saidPaid(card_))));

  column->addWidget(cardText(titleOf(card_), TextStyle{.size = 17, .weight = 600}, ink,
                             QStringLiteral("payment-title"), kCardTitleLines));

  if (pending) {
    if (request.expiresAt)
      column->addWidget(new HoldCountdown(*request.expiresAt, QStringLiteral("Pay within"),
                                          QStringLiteral("Time to pay has run out"), frame),
                        0, Qt::AlignLeft);
    const QString detail = readableText(card_.detail.value_or(QString())).trimmed();
    if (!detail.isEmpty())
      column->addWidget(
          cardText(detail, TextStyle{.size = 14}, muted, QStringLiteral("payment-detail")));
    column->addWidget(new PaymentBlock(request, frame));
  }

  // Stands outside the pending branches, so the total remains visible after the card is answered.
  if (request.total) {
    auto* total = new QHBoxLayout;
    total->setSpacing(12);
    // The label takes the stretch and the amount none, so the amount keeps its own width at the
    // right and the label gives way.
    total->addWidget(cardText(QStringLiteral("Total on ") + site, TextStyle{.size = 14}, muted,
                              QStringLiteral("payment-total-label"), 1),
                     1);
    auto* amount = cardText(*request.total, TextStyle{.size = 15, .weight = 600}, ink,
                            QStringLiteral("payment-total"), 1);
    amount->setAlignment(Qt::AlignRight);
    total->addWidget(amount, 0);
    column->addLayout(total);
  }

  if (pending) {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    paid_ = new InkPill(QStringLiteral("I've paid"), [this] { send(QStringLiteral("paid")); },
                        {.expand = false, .height = 44, .key = QStringLiteral("payment-paid")});
    cancel_ =
        new OutlinePill(QStringLiteral("Don't pay"), [this] { send(QStringLiteral("cancel")); },
                        {.expand = false, .height = 44, .key = QStringLiteral("payment-cancel")});
    buttons->addWidget(paid_);
    buttons->addWidget(cancel_);
    auto* spinner = new BrivoLoader(22, std::nullopt);
    spinner->setObjectName(QStringLiteral("payment-busy"));
    spinner_ = spinner;
    buttons->addWidget(spinner, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // Runs after the row has joined the frame's layout, which gives the spinner its parent.
    // Showing it earlier, when the card starts out busy, would open it as a window of its own.
    applyBusy();
  } else {
    auto* outcome = new QHBoxLayout;
    outcome->setSpacing(8);
    const bool paid = saidPaid(card_);
    // Same order of tests as outcomeOf(), so icon and sentence agree: paid wins over expired.
    const BrivoIcon icon = paid                                  ? BrivoIcon::hourglass
                           : card_.status == CardStatus::expired ? BrivoIcon::history
                                                                 : BrivoIcon::block;
    auto* mark = new IconView(icon, 18, muted);
    mark->setObjectName(QStringLiteral("payment-outcome-icon"));
    outcome->addWidget(mark, 0, Qt::AlignTop);
    outcome->addWidget(
        cardText(outcomeOf(card_), TextStyle{.size = 14}, muted, QStringLiteral("payment-outcome")),
        1);
    column->addLayout(outcome);
  }
  column_->addWidget(content_);
}

void PaymentCard::applyBusy() {
  // Covers both the host's flag and the card's own, so clearing one does not enable the buttons
  // while the other is still set.
  const bool inFlight = answering();
  if (paid_) paid_->setEnabled(!inFlight);
  if (cancel_) cancel_->setEnabled(!inFlight);
  if (spinner_) spinner_->setVisible(inFlight);
}

void PaymentCard::send(const QString& text) {
  // One answer at a time: the host's busy flag arrives only after its call has started.
  if (answering() || !answer_) return;
  // Set before the coroutine starts, so a second tap during the call is turned away by the check
  // above.
  sending_ = true;
  applyBusy();
  detach(sendNow(text), "payment answer");
}

// Takes the text by value: a reference could dangle once the coroutine is suspended.
QCoro::Task<> PaymentCard::sendNow(QString text) {
  QPointer<PaymentCard> self(this);
  // A local copy keeps the callback alive if the card is destroyed while the answer is awaited.
  const PaymentAnswer answer = answer_;
  try {
    co_await answer(text);
  } catch (const std::exception& error) {
    // The host shows what went wrong; the card only becomes answerable again.
    logLine(QStringLiteral("[payments] the answer was not sent: ") + errorText(error));
  }
  // The card may be gone after the wait, so no member may be touched before this check.
  if (!self) co_return;
  sending_ = false;
  // Works on whichever buttons exist now: if the card was rebuilt meanwhile, the pointers lead to
  // the new ones or are null.
  applyBusy();
}

namespace {
// The thread hands the answer on at once; the card's own guard covers the turn it takes.
QCoro::Task<> handOn(std::function<void(const QString&)> answer, QString text) {
  answer(text);
  co_return;
}
}  // namespace

PaymentCardView::PaymentCardView(CardInputs inputs, std::shared_ptr<CardHost> host, QWidget* parent)
    : CardView(std::move(inputs), std::move(host), parent) {
  redraw();
}

void PaymentCardView::render(const MessageCard& card) {
  // Sends the text through the view as the card's answer. It holds the view by plain pointer; the
  // payment card using it is created as the view's child.
  const auto answerWith = [this](const QString& text) { answer(CardChoice::answer, text); };
  auto* payment = new PaymentCard(
      card, [answerWith](QString text) { return handOn(answerWith, std::move(text)); }, busy(),
      this);
  // The thread's slot paints the card's shadows beyond the view, where the card's own would be
  // cut off; the box drawn under the card is the card's own frame again.
  payment->castOwnShadow(false);
  // acting() can be asked already, because the card's constructor has built its frame.
  addBox(payment, payment->acting(), payment->acting());
}

void registerPaymentCards(CardKinds& kinds) {
  kinds.add(
      CardKind::payment, QStringLiteral("payment"),
      [](const CardInputs& inputs, std::shared_ptr<CardHost> host,
         ProviderContainer&) -> CardView* { return new PaymentCardView(inputs, std::move(host)); });
}
