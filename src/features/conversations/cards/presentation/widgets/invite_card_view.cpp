/*
 * Draws a meeting invite from the card's status alone, keeping no state between draws. While the
 * card is pending it shows the text and its option buttons, and a press hands the option's own
 * text to answer(). In any other status the colours are muted, the buttons are gone, and a stored
 * answer follows in a reply tile.
 */
#include "features/conversations/cards/presentation/widgets/invite_card_view.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "card_kit/card_parts.h"
#include "core/design/contrast.h"
#include "core/text/readable_text.h"
#include "features/conversations/cards/presentation/widgets/question_parts.h"

InviteCardView::InviteCardView(CardInputs inputs, std::shared_ptr<CardHost> host, QWidget* parent)
    : CardView(std::move(inputs), std::move(host), parent) {
  redraw();
}

void InviteCardView::render(const MessageCard& card) {
  const bool pending = card.status == CardStatus::pending;
  const bool noAnswer = card.status == CardStatus::expired;
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("meeting-invite"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(kCardPadding);
  column->setSpacing(12);
  column->addWidget(cardHBox(
      {new IconView(
           noAnswer ? BrivoIcon::schedule : BrivoIcon::calendar, 18,
           [pending](const AppPalette& p) { return pending ? terracottaMark(p) : p.muted; }),
       cardText(
           noAnswer ? QStringLiteral("MEETING INVITE · NO ANSWER")
                    : QStringLiteral("MEETING INVITE"),
           TextStyle{.size = 11.5, .weight = 600, .letterSpacing = 0.8},
           [pending](const AppPalette& p) { return pending ? p.ink : p.muted; },
           QStringLiteral("meeting-invite-label")),
       nullptr},
      6));
  auto* body = new CardMarkdown(
      readableMarkdown(card.title), TextStyle{.size = 15, .lineHeight = 1.45},
      [pending](const AppPalette& p) { return pending ? p.ink : ColorFade::fade(p.ink, 0.8); });
  body->setObjectName(QStringLiteral("meeting-invite-text"));
  column->addWidget(body);
  const QStringList options = card.options.value_or(QStringList());
  // A pending card without options, or with none set, shows just the label and the text, with no
  // empty button row.
  if (pending && !options.isEmpty()) {
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (qsizetype i = 0; i < options.size(); ++i) {
      // The option is copied into the handler, which runs long after this loop has ended. The same
      // text serves as label, answer and key, so an option "Yes" gets the key meeting-invite-Yes.
      const QString option = options[i];
      const auto run = [this, option] { answer(CardChoice::answer, option); };
      PillOptions look =
          cardPill(QStringLiteral("meeting-invite-") + option, std::nullopt, true, 38);
      look.fontSize = 13.5;
      look.padding = 10;
      // The first option is the filled button and the others are outlined, so the order of the
      // options decides which one stands out.
      PillButton* button = i == 0 ? static_cast<PillButton*>(new InkPill(option, run, look))
                                  : new OutlinePill(option, run, look);
      button->setEnabled(!busy());
      row->addWidget(button, 1);
    }
    column->addWidget(buttons);
  }
  addBox(box, pending, pending);
  // An answer of spaces alone counts as none and draws no tile.
  const QString answered = card.answer.value_or(QString()).trimmed();
  if (!pending && !answered.isEmpty()) this->column()->addWidget(makeTaskReplyTile(answered));
}
