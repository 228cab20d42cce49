#pragma once

#include <optional>

#include "card_kit/card_look.h"
#include "card_kit/card_view.h"

class CardKinds;

// An approval about the assistant's remote browser, reworded for a person: while it waits, the
// question, what happens then, the task and the site, "Yes, go ahead" and "Edit" and the
// don't-ask-again box; once answered, the question and its outcome.
class BrowserApprovalCardView final : public CardView {
  Q_OBJECT
 public:
  BrowserApprovalCardView(CardInputs inputs, std::shared_ptr<CardHost> host,
                          QWidget* parent = nullptr);

 protected:
  void render(const MessageCard& card) override;

 private:
  std::optional<ApprovalActions> approval_;
};

// Draws the approval cards the browser approval reading recognises as BrowserApprovalCardView.
void registerBrowserCards(CardKinds& kinds);
