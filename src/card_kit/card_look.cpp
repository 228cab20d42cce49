/*
 * Turns a card's record into what its view shows, without touching a widget. The chip follows from
 * kind and status, a row's layout from its value, and an approval's box from its rule. The box and
 * the approve choice read the same flag and rule, so a ticked box is what makes the answer
 * `always`.
 */
#include "card_kit/card_look.h"

CardChip cardStatusChip(const MessageCard& card, const std::optional<CardChip>& given,
                        bool paidByHand) {
  if (given) return *given;
  if (card.kind == CardKind::payment) {
    // A payment card without payment details counts as having no link. Marked by hand it reads
    // "Marked paid" whatever its status; with a link, an answered one reads "Not paid".
    const bool noLink = !card.payment || !card.payment->link;
    if (noLink && paidByHand) return {"Marked paid", CardTone::green};
    if (card.status == CardStatus::answered) return {"Not paid", CardTone::cardHigh};
  }
  switch (card.status) {
    case CardStatus::pending:
      return {"Pending", CardTone::terracotta};
    case CardStatus::approved:
      return {"Approved", CardTone::green};
    case CardStatus::denied:
      return card.email ? CardChip{"Not sent", CardTone::cardHigh}
                        : CardChip{"Denied", CardTone::danger};
    case CardStatus::answered:
      return {"Answered", CardTone::green};
    case CardStatus::expired:
      return {"Expired", CardTone::cardHigh};
    case CardStatus::cancelled:
      return {"Cancelled", CardTone::cardHigh};
    case CardStatus::changed:
      return {"Changed", CardTone::cardHigh};
  }
  return {"Expired", CardTone::cardHigh};
}

CardRow CardRow::of(QString label, QString value) {
  // Counts code points, so an emoji outside the basic plane is one, not two: 64 fit, 65 don't.
  // Measured before `value` is moved out below.
  const bool oneLine = value.toUcs4().size() <= kOneLineLimit && !value.contains(u'\n') &&
                       !value.contains(u'\r') && !value.contains(QChar(0x2028));
  return {std::move(label), std::move(value), oneLine};
}

ApprovalActions::ApprovalActions(std::optional<QString> rule) {
  // A blank rule counts as none.
  if (rule && !rule->trimmed().isEmpty()) rule_ = std::move(rule);
}

bool ApprovalActions::setDontAsk(bool value, bool busy) {
  if (busy || !rule_) return false;
  dontAsk_ = value;
  return true;
}

CardChoice ApprovalActions::approveChoice() const {
  return dontAsk_ && rule_ ? CardChoice::always : CardChoice::approve;
}

std::optional<DontAskAgain> ApprovalActions::box(bool busy) const {
  if (!rule_) return std::nullopt;
  return DontAskAgain{*rule_, dontAsk_, !busy};
}
