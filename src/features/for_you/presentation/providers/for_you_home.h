#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "features/for_you/domain/for_you_deck.h"

class ApiClient;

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

// The For You endpoints the home chips call.
class ForYouApi {
 public:
  explicit ForYouApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // The conversation of the drafted replies, or none when there is none (an empty id or 404).
  QCoro::Task<std::optional<QString>> openDrafts();
  // The same for today's meeting invites.
  QCoro::Task<std::optional<QString>> openMeetingInvites();
  // Tells the service a served pill was tapped; never fails.
  QCoro::Task<> tapPill(QString pillId);

 private:
  QCoro::Task<std::optional<QString>> open(QString path);
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<ForYouApi> forYouApiProvider;
