#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "features/for_you/data/for_you_api.h"
#include "features/for_you/domain/for_you_deck.h"

// What the home screen reads of For You: the deck (none until it loads) and the number of
// meeting invites (none until known). The default knows neither and does nothing; the For You
// feature binds the live one.
struct ForYouHomeState {
  std::optional<ForYouDeck> deck;
  std::optional<int> meetingInvites;
  bool operator==(const ForYouHomeState&) const = default;
};

class ForYouHome : public Notifier<ForYouHomeState> {
  Q_OBJECT
 public:
  ForYouHome() = default;
  // Fetches the deck again.
  virtual QCoro::Task<> refresh() { co_return; }
  // Runs one action of a card; whether it went through. Not awaited by the home chips.
  virtual QCoro::Task<bool> runAction(ForYouCard card, ForYouAction action) {
    (void)card;
    (void)action;
    co_return false;
  }

 protected:
  using Notifier::setState;
};

extern const NotifierProvider<ForYouHome> forYouProvider;
