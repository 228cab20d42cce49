#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <memory>

#include "core/network/network_providers.h"
#include "features/places/domain/place.h"

// The service's saved places under /v1/places. Failures of the service client pass unchanged.
class PlacesApi {
 public:
  explicit PlacesApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // The places in the service's order; entries that are not places are left out.
  QCoro::Task<QList<Place>> list();
  QCoro::Task<Place> add(PlaceDraft draft);
  QCoro::Task<Place> update(QString id, PlaceDraft draft);
  QCoro::Task<> remove(QString id);

  // "/v1/places/" and the id as one encoded path segment.
  static QString pathOf(const QString& id);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<PlacesApi> placesApiProvider;
