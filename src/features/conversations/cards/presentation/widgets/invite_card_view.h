#pragma once

#include <optional>

#include "card_kit/card_view.h"

// The meeting invite: the invitation in Markdown and one button per option while it waits; once
// answered, the answer in a reply tile.
class InviteCardView final : public CardView {
  Q_OBJECT
 public:
  InviteCardView(CardInputs inputs, std::shared_ptr<CardHost> host, QWidget* parent = nullptr);

 protected:
  void render(const MessageCard& card) override;
};
