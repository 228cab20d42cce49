/*
 * Draws a digest card in one pass: the title goes in first, then each entry of the card's rows is
 * parsed on its own and those that parse reach a single digest widget.
 */
#include "features/conversations/cards/presentation/widgets/info_card_view.h"

#include <QVBoxLayout>

#include "card_kit/card_parts.h"
#include "features/conversations/cards/domain/generic_card_look.h"
#include "features/for_you/presentation/widgets/for_you_digest_rows.h"

namespace {
constexpr int kInfoDetailLines = 4;
}  // namespace

// render() reads container_, so the first redraw() waits for the constructor body, when that
// member is set and the virtual call reaches this class.
InfoCardView::InfoCardView(CardInputs inputs, std::shared_ptr<CardHost> host,
                           ProviderContainer* container, QWidget* parent)
    : CardView(std::move(inputs), std::move(host), parent), container_(container) {
  redraw();
}

void InfoCardView::render(const MessageCard& card) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("info-card"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(kCardPadding);
  column->setSpacing(8);
  column->addWidget(cardText(cardTitle(card), TextStyle{.size = 17, .weight = 600}, cardInk(),
                             QStringLiteral("card-title"), kCardTitleLines));
  // Rows that cannot be read are left out; the rest are drawn as a digest, without actions (their
  // art is fetched through the container).
  QList<ForYouRow> rows;
  for (const Json& value : card.rows)
    if (auto row = ForYouRow::tryParse(value)) rows.append(std::move(*row));
  // With no readable row the digest widget is left out, and the box holds the title alone.
  if (!rows.isEmpty())
    column->addWidget(new ForYouDigestRows(container_, std::move(rows), kInfoDetailLines));
  addBox(box, false);
}
