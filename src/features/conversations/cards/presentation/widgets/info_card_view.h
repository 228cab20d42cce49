#pragma once

#include <optional>

#include "card_kit/card_view.h"

class ProviderContainer;

// The digest card: the card's title over its rows (with their art), without actions.
class InfoCardView final : public CardView {
  Q_OBJECT
 public:
  InfoCardView(CardInputs inputs, std::shared_ptr<CardHost> host, ProviderContainer* container,
               QWidget* parent = nullptr);

 protected:
  void render(const MessageCard& card) override;

 private:
  ProviderContainer* container_;
};
