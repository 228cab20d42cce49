#pragma once

#include <QList>
#include <QPointer>

#include "card_kit/card_view.h"

class SendCountdown;
class SendCountdowns;

// A message about to be sent: to whom and what, the bar draining until it goes, and its buttons
// (send now, edit, stop); after, how it went. The countdown is the view's own, kept while the
// card is shown; a tick only moves the bar.
class CountdownCardView final : public CardView {
  Q_OBJECT
 public:
  CountdownCardView(CardInputs inputs, std::shared_ptr<CardHost> host,
                    std::shared_ptr<SendCountdowns> countdowns, QWidget* parent = nullptr);
  ~CountdownCardView() override;

  SendCountdown* countdown() const { return countdown_; }

 protected:
  void render(const MessageCard& card) override;

 private:
  void renderCountdown();

  std::shared_ptr<SendCountdowns> countdowns_;
  SendCountdown* countdown_ = nullptr;
  QList<QPointer<QWidget>> buttons_;  // in the order of the countdown's buttons
};
