/*
 * Turns the card on screen into seen and read reports. showing() keeps the current card and starts
 * the timers, which call report(), as touched() does for a read. report() enters the id in a set
 * before the request goes out, so a second call during the request sends nothing; sendReport
 * removes it again on failure.
 */
#include "features/for_you/presentation/providers/card_seen_reporter.h"

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/utils/log.h"
#include "features/for_you/data/for_you_api.h"

const Provider<CardSeenReporter> cardSeenReporterProvider([](Ref& ref) {
  auto reporter =
      std::make_shared<CardSeenReporter>(ref.watch(forYouApiProvider), ref.watch(clockProvider));
  // Held weakly, so the dispose hook does not itself keep the reporter alive.
  ref.onDispose([weak = std::weak_ptr(reporter)] {
    if (auto alive = weak.lock()) alive->dispose();
  });
  return reporter;
});

namespace {

// reported points into the reporter, so it is used after the wait only if the alive token still
// holds.
QCoro::Task<> sendReport(std::shared_ptr<ForYouApi> api, QString cardId, bool read,
                         LifetimeGuard::Token alive, QSet<QString>* reported) {
  const auto post = [&api, &cardId, read] { return api->seen({cardId}, read); };
  const auto [failure] = co_await settle(post);
  if (!failure) co_return;
  logLine(
      QString::fromLatin1(read ? "[foryou] read not reported: " : "[foryou] seen not reported: ") +
      errorText(failure));
  // Taken back, so the next showing of the card reports it again.
  if (alive) reported->remove(cardId);
}

}  // namespace

CardSeenReporter::CardSeenReporter(std::shared_ptr<ForYouApi> api, std::shared_ptr<Clock> clock)
    : api_(std::move(api)), clock_(std::move(clock)) {}

CardSeenReporter::~CardSeenReporter() { dispose(); }

void CardSeenReporter::showing(const std::optional<QString>& cardId, Owner owner, bool readable) {
  if (!cardId && owner != owner_) return;
  owner_ = owner;
  if (cardId == current_ && readable == readable_) return;
  // Taken before current_ is overwritten. A change of readable alone restarts the read timer but
  // leaves the seen timer running.
  const bool changed = cardId != current_;
  current_ = cardId;
  readable_ = readable;

  readTimer_.cancel();
  if (current_ && readable_ && !readIds_.contains(*current_)) {
    readTimer_ = clock_->singleShot(kReadAfter, [this, id = *current_] {
      if (current_ == id && readable_) report(id, true);
    });
  }
  if (!changed) return;

  seenFired_ = false;
  seenTimer_.cancel();
  if (current_) {
    seenTimer_ = clock_->singleShot(kSeenAfter, [this, id = *current_] {
      if (current_ != id) return;
      seenFired_ = true;
      report(id, false);
    });
  }
}

void CardSeenReporter::touched(Owner owner) {
  // A touch before the seen timer has fired does not count as a read.
  if (owner != owner_ || !current_ || !readable_ || !seenFired_) return;
  readTimer_.cancel();
  report(*current_, true);
}

void CardSeenReporter::dispose() {
  seenTimer_.cancel();
  readTimer_.cancel();
}

void CardSeenReporter::report(const QString& cardId, bool read) {
  QSet<QString>& reported = read ? readIds_ : seenIds_;
  if (reported.contains(cardId)) return;
  reported.insert(cardId);
  detach(sendReport(api_, cardId, read, lifetime_.token(), &reported), "report a card seen");
}
