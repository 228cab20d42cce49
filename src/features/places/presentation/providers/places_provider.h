#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <optional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/places/domain/place.h"

// The signed-in user's saved places, default places first (otherwise in the service's order). It
// loads when first watched and anew for another user. A failed reload over a list keeps the
// list; only a first load that fails shows the error.
class PlacesNotifier final : public AsyncNotifier<QList<Place>> {
  Q_OBJECT
 public:
  explicit PlacesNotifier(Ref& ref);

  // Reloads; never fails.
  QCoro::Task<> refresh();
  // Saves a new place and shows it at once; then reloads.
  QCoro::Task<Place> add(PlaceDraft draft);
  QCoro::Task<Place> edit(QString id, PlaceDraft draft);
  // Takes the place off the list at once; puts the list back when the service refuses.
  QCoro::Task<> remove(QString id);

  // Default places first; the order within each group stays.
  static QList<Place> sorted(QList<Place> places);

 private:
  void put(const Place& place);
  QList<Place> current() const;

  Ref& ref_;
  quint64 reloads_ = 0;
};

extern const NotifierProvider<PlacesNotifier> placesProvider;

// The default place: the first one marked default, else the first of the list; none without
// places (or before they have loaded).
using DefaultPlaceNotifier = ValueNotifier<std::optional<Place>>;
extern const NotifierProvider<DefaultPlaceNotifier> defaultPlaceProvider;

std::optional<Place> defaultPlaceOf(const QList<Place>& places);
