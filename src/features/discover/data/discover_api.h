#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <memory>

#include "core/di/provider.h"
#include "features/discover/domain/discover_feed.h"

class ApiClient;

// The client of the service's Discover endpoints; the client's errors pass through unchanged.
class DiscoverApi {
 public:
  explicit DiscoverApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // GET /v1/discover; a reply that is not an object fails with the format error.
  QCoro::Task<DiscoverFeed> feed();
  // PUT /v1/discover/saved/<id> with the empty object.
  QCoro::Task<> save(QString ideaId);
  // DELETE /v1/discover/saved/<id>.
  QCoro::Task<> unsave(QString ideaId);
  // POST /v1/discover/events with {"events": [...]}, in the given order.
  QCoro::Task<> report(QList<DiscoverEvent> events);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<DiscoverApi> discoverApiProvider;
