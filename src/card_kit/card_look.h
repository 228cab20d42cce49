#pragma once

#include <QString>
#include <optional>

#include "records/message_card.h"

// Palette roles a card look names; the painter maps them to colours of the theme.
enum class CardTone { ink, muted, success, danger, green, cardHigh, terracotta };

// The pill that names a resolved card's outcome.
struct CardChip {
  QString label;
  CardTone tone = CardTone::cardHigh;
  bool operator==(const CardChip&) const = default;
};

// `paidByHand`: the payment card reads this one as marked paid by the user.
CardChip cardStatusChip(const MessageCard& card, const std::optional<CardChip>& given = {},
                        bool paidByHand = false);

// A labelled value inside a card. A short value of one line stands beside its label; a long or
// broken one goes under it, in a scrolling box.
struct CardRow {
  static constexpr int kOneLineLimit = 64;

  QString label;
  QString value;
  bool oneLine = true;

  static CardRow of(QString label, QString value);
  bool operator==(const CardRow&) const = default;
};

// The don't-ask-again box of an approval: ticked turns approve into a standing permission.
struct DontAskAgain {
  static constexpr auto kLead = "Don’t ask again: ";

  QString rule;
  bool value = false;
  bool enabled = true;  // no change while an answer is in flight

  QString text() const { return QString::fromUtf8(kLead) + rule; }
  bool operator==(const DontAskAgain&) const = default;
};

// The approve button of an approval card and its box. The flag lives as long as the pending
// row and is stored nowhere.
class ApprovalActions {
 public:
  // `rule`: the card's `alwaysAllows` made readable.
  explicit ApprovalActions(std::optional<QString> rule = {});

  bool hasRule() const { return rule_.has_value(); }
  bool dontAsk() const { return dontAsk_; }
  // Flips the box, unless an answer is in flight or there is no box.
  bool setDontAsk(bool value, bool busy);
  // `always` only when the box is ticked and there is a rule to keep.
  CardChoice approveChoice() const;
  std::optional<DontAskAgain> box(bool busy) const;

 private:
  std::optional<QString> rule_;
  bool dontAsk_ = false;
};
