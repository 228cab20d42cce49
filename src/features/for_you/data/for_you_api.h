#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "core/utils/json_types.h"
#include "features/for_you/domain/for_you_outcome.h"

class ApiClient;

// The client of the service's For You endpoints. Card and pill ids go into a path as one
// segment. The two GETs are retried by the shared client's full rule; the POSTs are not marked
// idempotent, so they are retried only when no connection could be made.
class ForYouApi {
 public:
  explicit ForYouApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // GET /v1/foryou: the reply body as received (the deck state parses it, the cache keeps it).
  QCoro::Task<Json> deckBody();
  // Runs one action of a card; {"without": true} when asked, else the empty object.
  QCoro::Task<std::optional<ForYouOutcome>> act(QString cardId, QString actionId,
                                                bool without = false);
  // Reports cards seen (or read).
  QCoro::Task<> seen(QStringList cardIds, bool read = false);
  QCoro::Task<> dismiss(QString cardId);
  // Tells the service a served pill was tapped; never fails.
  QCoro::Task<> tapPill(QString pillId);
  // The number of pending meeting invites.
  QCoro::Task<int> meetingInvites();
  // The conversation about today's meeting invites, or none (an empty id or 404).
  QCoro::Task<std::optional<QString>> openMeetingInvites();
  // The same for the drafted replies.
  QCoro::Task<std::optional<QString>> openDrafts();
  // Asks the service to rebuild the deck; whether it queued the work.
  QCoro::Task<bool> refresh();

 private:
  QCoro::Task<std::optional<QString>> openConversation(QString path);
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<ForYouApi> forYouApiProvider;
