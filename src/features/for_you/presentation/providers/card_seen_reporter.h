#pragma once

#include <QSet>
#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime_guard.h"

class ForYouApi;

// Tells the service which card the user looked at (seen, after a second on screen) and which
// one the user read (after six seconds on a card that counts reads, or at once on a touch after
// it was seen), so a card flicked past is not counted. Each card is reported seen and read at
// most once while the reporter lives; a report that fails is taken back, so the next showing
// tries again.
//
// One view owns the reporter at a time: the one that last reported a card as showing. The For
// You screen and the home carousel hand it back and forth; a view that shows no card cannot
// silence another view's card.
class CardSeenReporter {
 public:
  using Owner = const void*;
  static constexpr Clock::Duration kSeenAfter = std::chrono::seconds(1);
  static constexpr Clock::Duration kReadAfter = std::chrono::seconds(6);

  CardSeenReporter(std::shared_ptr<ForYouApi> api, std::shared_ptr<Clock> clock);
  ~CardSeenReporter();
  CardSeenReporter(const CardSeenReporter&) = delete;
  CardSeenReporter& operator=(const CardSeenReporter&) = delete;

  // The card the owner shows now (none when it shows none, such as in the background); readable
  // for a card that hides when read.
  void showing(const std::optional<QString>& cardId, Owner owner, bool readable = false);
  // The owner's user touched or scrolled the card on screen.
  void touched(Owner owner);
  // Stops both timers.
  void dispose();

 private:
  void report(const QString& cardId, bool read);

  std::shared_ptr<ForYouApi> api_;
  std::shared_ptr<Clock> clock_;
  QSet<QString> seenIds_;
  QSet<QString> readIds_;
  std::optional<QString> current_;
  bool readable_ = false;
  bool seenFired_ = false;
  Owner owner_ = nullptr;
  TimerHandle seenTimer_;
  TimerHandle readTimer_;
  LifetimeGuard lifetime_;
};

// Over forYouApiProvider; a rebuild stops the old reporter's timers and forgets what it reported.
extern const Provider<CardSeenReporter> cardSeenReporterProvider;
