#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "card_kit/card_look.h"
#include "records/message_card.h"

// The header icons a card look names.
enum class CardIcon { checkFilled, cancel, history, edit, link, checkOutlined };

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
