#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <optional>

#include "core/di/provider_container.h"
#include "features/location/domain/live_place.h"

// What the address search asks of the service: suggestions for a text near the user's fresh fix,
// and the details of a picked suggestion. Failures reach the caller.
class AddressLookup {
 public:
  explicit AddressLookup(Ref& ref) : ref_(ref) {}

  // None when the service says address search is off.
  QCoro::Task<std::optional<QList<PlaceSuggestion>>> search(QString text, QString session);
  // None when the service has no usable pin for the place.
  QCoro::Task<std::optional<PlaceDetails>> details(QString placeId, QString session);

 private:
  Ref& ref_;
};

extern const Provider<AddressLookup> addressLookupProvider;
