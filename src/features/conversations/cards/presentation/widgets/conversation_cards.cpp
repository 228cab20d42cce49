/*
 * Tells the card registry which view draws which card of a conversation. Each entry pairs a name
 * with a function that builds the view, some with a condition on the card. `CardSlot` compares
 * these names to decide between updating its view and making a new one, so two different views
 * must not share a name.
 */
#include "features/conversations/cards/presentation/widgets/conversation_cards.h"

#include "card_kit/card_kinds.h"
#include "core/di/provider_container.h"
#include "features/conversations/cards/presentation/widgets/countdown_card_view.h"
#include "features/conversations/cards/presentation/widgets/generic_card_view.h"
#include "features/conversations/cards/presentation/widgets/info_card_view.h"
#include "features/conversations/cards/presentation/widgets/invite_card_view.h"
#include "features/conversations/cards/presentation/widgets/question_card_view.h"
#include "features/sends/presentation/providers/send_countdown.h"

namespace {

// Builds the views that need only the inputs and the host; the container is accepted to fit the
// registry's signature and left unused.
template <class View>
CardView* plain(const CardInputs& inputs, std::shared_ptr<CardHost> host, ProviderContainer&) {
  return new View(inputs, std::move(host));
}

}  // namespace

void registerConversationCards(CardKinds& kinds) {
  // A card with rows is a digest, whatever its kind.
  kinds.addForAnyKind(
      QStringLiteral("info"), [](const MessageCard& card) { return !card.rows.empty(); },
      [](const CardInputs& inputs, std::shared_ptr<CardHost> host, ProviderContainer& container)
          -> CardView* { return new InfoCardView(inputs, std::move(host), &container); });
  kinds.add(CardKind::question, QStringLiteral("invite"), plain<InviteCardView>,
            [](const MessageCard& card) { return card.look == QStringLiteral("invite"); });
  kinds.add(CardKind::question, QStringLiteral("question"),
            [](const CardInputs& inputs, std::shared_ptr<CardHost> host,
               ProviderContainer& container) -> CardView* {
              return new QuestionCardView(inputs, std::move(host), &container);
            });
  // The condition is required: `CountdownCardView` reads `*card.send` without a check, so a
  // countdown card with no send must not reach it.
  kinds.add(
      CardKind::countdown, QStringLiteral("countdown"),
      [](const CardInputs& inputs, std::shared_ptr<CardHost> host,
         ProviderContainer& container) -> CardView* {
        return new CountdownCardView(inputs, std::move(host),
                                     container.read(sendCountdownsProvider));
      },
      [](const MessageCard& card) { return card.send.has_value(); });
  kinds.setGeneric(QStringLiteral("generic"), plain<GenericCardView>);
}
