#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/network/network_providers.h"
#include "features/location/domain/geo_point.h"
#include "features/location/domain/live_place.h"

// The service's location endpoints: reporting where the user is, searching addresses and
// resolving a picked one. Failures of the service client pass unchanged.
class LocationApi {
 public:
  explicit LocationApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // POST /v1/location with the point; what the service named it, or none.
  QCoro::Task<std::optional<LivePlace>> report(GeoPoint point);
  // GET /v1/maps/search; none when the service says address search is off.
  QCoro::Task<std::optional<QList<PlaceSuggestion>>> search(QString text,
                                                            std::optional<GeoPoint> near,
                                                            QString session);
  // GET /v1/maps/place/<id>; none when the reply has no usable pin.
  QCoro::Task<std::optional<PlaceDetails>> details(QString placeId, QString session);

  // The search's path and query, its parameters in the order q, session, lat, lng.
  static QString searchPath(const QString& text, const std::optional<GeoPoint>& near,
                            const QString& session);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<LocationApi> locationApiProvider;
