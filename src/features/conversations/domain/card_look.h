#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "records/message_card.h"

// Which view draws a card, first match wins.
enum class CardViewKind { info, question, countdown, payment, browserApproval, generic };

// `browserApprovalRead`: the browser approval reading recognised the card's action.
CardViewKind cardViewKindOf(const MessageCard& card, bool browserApprovalRead = false);

// Palette roles a card look names; the painter maps them to colours of the theme.
enum class CardTone { ink, muted, success, danger, green, cardHigh, terracotta };
enum class CardIcon { checkFilled, cancel, history, edit, link, checkOutlined };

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

// What a card's answer is: one `/v1/cards/<id>` request.
struct CardAnswer {
  CardChoice choice = CardChoice::answer;
  std::optional<QString> answer;
  bool operator==(const CardAnswer&) const = default;
};

// What a button does besides (or instead of) answering.
enum class CardButtonRun { answer, edit, connect, openBrowser, handBack };

struct CardButtonLook {
  QString label;
  bool primary = false;
  CardButtonRun run = CardButtonRun::answer;
  std::optional<CardAnswer> sends;  // only for answering buttons
  std::optional<QString> link;      // the connect button's link
  bool enabled = true;
  bool operator==(const CardButtonLook&) const = default;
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

// The buttons of a pending connect card: the link, one per offered account, and "Not now".
QList<CardButtonLook> connectCardButtons(const MessageCard& card, bool busy);

// Everything the generic card layout draws, as values.
struct CardLook {
  QString kindLabel;  // upper-cased
  QString title;
  CardIcon icon = CardIcon::checkOutlined;
  CardTone iconTone = CardTone::ink;
  std::optional<CardChip> chip;  // only once resolved
  QStringList lines;             // plain detail lines
  QList<CardRow> rows;           // labelled rows, then "Your answer" or "Using"
  QList<CardButtonLook> buttons;
  std::optional<DontAskAgain> dontAskAgain;
  std::optional<QString> hintLine;
  bool showsSpinner = false;  // busy approval
  bool raised = false;        // pending cards stand out with the large shadow
  bool operator==(const CardLook&) const = default;
};

struct CardLookInputs {
  bool busy = false;
  bool canHandBack = false;  // the thread gave a hand-back (the card has a task id)
  const ApprovalActions* approval = nullptr;  // the row's box state; none: not ticked
};

QString cardKindLabel(const MessageCard& card);
QString cardDefaultTitle(CardKind kind);
// The card's title made readable, else the default title of its kind.
QString cardTitle(const MessageCard& card);
CardIcon cardHeaderIcon(const MessageCard& card);
CardTone cardHeaderTone(const MessageCard& card);
// Whether a row value names only the card's media (then the thumbnails already show it).
bool onlyMediaIds(const QString& value, const QList<MediaRef>& media);
CardLook cardLookOf(const MessageCard& card, const CardLookInputs& inputs = {});
