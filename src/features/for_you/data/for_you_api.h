#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"

class ApiClient;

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
