#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "card_kit/card_look.h"
#include "features/tasks/presentation/widgets/payment_card.h"
#include "records/message_card.h"

class PillButton;

// A checkout paid through the Link wallet: what is bought and the total, the wallet's page to
// connect or approve in, a decline, and once it no longer waits, how it ended.
class LinkPayCard : public QWidget {
  Q_OBJECT
 public:
  LinkPayCard(MessageCard card, LinkPay link, PaymentAnswer answer, bool busy,
              QWidget* parent = nullptr);

  void setBusy(bool busy);

  // Pending and "needs_wallet".
  static bool connects(const MessageCard& card, const LinkPay& link);
  // The user must act now: connecting, or pending and "pending_approval".
  static bool acting(const MessageCard& card, const LinkPay& link);
  static QString outcome(const LinkPay& link);
  // The chip a wallet status names over the card's own, or none.
  static std::optional<CardChip> chipOf(const LinkPay& link);
  static QString brand(const QString& cardBrand);
  // "$" and minor units as dollars and cents with thousands separators.
  static QString money(qint64 minorUnits);
  // An item's label: its name, with " × " and the quantity from two on.
  static QString itemLabel(const LinkPayItem& item);

 private:
  void applyBusy();
  QCoro::Task<> approve();
  QCoro::Task<> decline();

  MessageCard card_;
  LinkPay link_;
  PaymentAnswer answer_;
  bool busy_;
  bool sending_ = false;
  QPointer<PillButton> primary_;
  QPointer<PillButton> decline_;
};
