#pragma once

#include <optional>

#include "card_kit/card_look.h"
#include "card_kit/card_view.h"

// The card as its look draws it: the kind and, once resolved, the outcome; the title with its
// icon; the detail lines, a mail signature, the media and the rows; and the buttons of its kind,
// an approval's with its don't-ask-again box. A card no other view takes is drawn so.
class GenericCardView final : public CardView {
  Q_OBJECT
 public:
  GenericCardView(CardInputs inputs, std::shared_ptr<CardHost> host, QWidget* parent = nullptr);

 protected:
  void render(const MessageCard& card) override;

 private:
  std::optional<ApprovalActions> approval_;
};
