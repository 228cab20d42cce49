#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <functional>

#include "card_kit/card_view.h"
#include "records/message_card.h"

class PaymentCardFrame;
class PillButton;
class QVBoxLayout;

// Answers a payment card with a text ("paid", "cancel"); the host resolves the card with it.
using PaymentAnswer = std::function<QCoro::Task<>(QString)>;

// The hand-over of a payment in a thread: what to pay where, how long the site holds it, how to
// pay, and "I've paid" / "Don't pay"; once answered, how it ended. A card whose request holds a
// wallet checkout is the link-pay card instead.
class PaymentCard : public QWidget {
  Q_OBJECT
 public:
  // `busy`: the host has an answer to this card in flight.
  PaymentCard(MessageCard card, PaymentAnswer answer, bool busy, QWidget* parent = nullptr);

  // A new state of the card from the thread; an unchanged card only takes the busy flag.
  void setInputs(MessageCard card, bool busy);

  // The user said they paid: the answer reads "paid", or the service approved the card.
  static bool saidPaid(const MessageCard& card);
  // The title: the card's own, else "Pay <total> on <site>" or "Pay on <site>".
  static QString titleOf(const MessageCard& card);
  // The sentence once the card is no longer pending.
  static QString outcomeOf(const MessageCard& card);

  // An answer is in flight, from the host or from this card.
  bool answering() const { return busy_ || sending_; }
  // Whether the card asks the user to act now (its frame is raised, with the accent border).
  bool acting() const;
  // The card casts its shadows itself, past its own edges, until a host that paints them for it
  // (a thread's card slot) turns that off.
  void castOwnShadow(bool cast);

 private:
  void rebuild();
  void applyBusy();
  void send(const QString& text);
  QCoro::Task<> sendNow(QString text);

  MessageCard card_;
  PaymentAnswer answer_;
  bool busy_;
  bool sending_ = false;
  QVBoxLayout* column_;
  QWidget* content_ = nullptr;
  QPointer<PaymentCardFrame> frame_;
  QPointer<PillButton> paid_;
  QPointer<PillButton> cancel_;
  QPointer<QWidget> spinner_;
};

// A payment card in a thread, drawn by PaymentCard; its answer goes to the thread.
class PaymentCardView final : public CardView {
  Q_OBJECT
 public:
  PaymentCardView(CardInputs inputs, std::shared_ptr<CardHost> host, QWidget* parent = nullptr);

 protected:
  void render(const MessageCard& card) override;
};

class CardKinds;

// Draws every payment card as PaymentCardView.
void registerPaymentCards(CardKinds& kinds);
