#pragma once

#include <optional>

#include "card_kit/card_view.h"

// The digest card: the card's title over its rows, without actions.
class InfoCardView final : public CardView {
  Q_OBJECT
 public:
  InfoCardView(CardInputs inputs, std::shared_ptr<CardHost> host, QWidget* parent = nullptr);

 protected:
  void render(const MessageCard& card) override;
};
