/*
 * Combines the choice, the last fix, the named place and the saved places into one delivery
 * target, computed again when a watched input changes. For a signed-in user the remembered target
 * stands in while the places or the opening fix are pending. Once that wait is over, an automatic
 * result is written back to the cache. The picker acts on the target through the choice provider.
 */
#include "features/location/presentation/delivery_target.h"

#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/utils/log.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/location/data/delivery_target_cache.h"
#include "features/location/presentation/providers/live_location_provider.h"
#include "features/places/presentation/providers/places_provider.h"

namespace {

// Takes its arguments by value because it runs detached from the caller. A failed write is only
// logged, so it does not disturb the target being shown.
QCoro::Task<> remember(std::shared_ptr<DeliveryTargetCache> cache, QString uid,
                       std::optional<DeliveryTarget> target) {
  try {
    co_await cache->write(uid, target);
  } catch (const std::exception& error) {
    logLine(QStringLiteral("delivering-to: not remembered: ") + errorText(error));
  }
}

std::optional<DeliveryTarget> computeTarget(Ref& ref) {
  const AsyncValue<QList<Place>> places = ref.watchState(placesProvider);
  const DeliveryChoice choice = ref.watchState(deliveryChoiceProvider);
  (void)ref.watchState(lastFixProvider);
  // The fix's age is read, not watched: it changes the target only with another input.
  const std::optional<GeoPoint> fresh = ref.read(lastFixProvider)->fresh();
  const std::optional<Place> defaultPlace = ref.watchState(defaultPlaceProvider);
  const AsyncValue<std::optional<LivePlace>> live = ref.watchState(liveLocationProvider);
  const std::optional<LivePlace>* named = live.valueOrNull();
  const QList<Place>* list = places.valueOrNull();
  const std::optional<DeliveryTarget> target = deliveryTarget(
      choice, fresh, named ? *named : std::nullopt, list ? *list : QList<Place>(), defaultPlace);

  const std::optional<QString> uid = ref.watchState(currentUidProvider);
  // Signed out, there is no uid to remember a target under, so the computed one is used directly.
  if (!uid) return target;
  auto cache = ref.watch(deliveryTargetCacheProvider);
  // The remembered target goes first because the computed one may rest on inputs that have not
  // arrived; it still serves when nothing is remembered.
  const auto rememberedOr = [&] {
    std::optional<DeliveryTarget> remembered = cache->read(*uid);
    return remembered ? remembered : target;
  };
  // A load that failed is not waited for: the target is then computed with an empty list.
  if (!places.hasValue() && !places.hasError()) return rememberedOr();
  const bool openFixDone = ref.watchState(openFixDoneProvider);
  // A fresh fix from elsewhere makes waiting for the opening one needless.
  if (!openFixDone && !fresh) return rememberedOr();
  // Placed after both waits so that an interim result does not overwrite the remembered one. An
  // automatic result of none removes the entry.
  if (choice.isAutomatic()) detach(remember(cache, *uid, target), "delivering-to: remember");
  return target;
}

}  // namespace

// Watching the uid builds a new notifier when the user changes, so one user's choice does not pass
// to the next.
const NotifierProvider<DeliveryChoiceNotifier> deliveryChoiceProvider([](Ref& ref) {
  (void)ref.watchState(currentUidProvider);
  return std::make_shared<DeliveryChoiceNotifier>();
});

const NotifierProvider<DeliveryTargetNotifier> deliveryTargetProvider(
    [](Ref& ref) { return std::make_shared<DeliveryTargetNotifier>(computeTarget(ref)); },
    Lifetime::whileWatched);

const Provider<DeliveryPicker> deliveryPickerProvider(Unbound{"deliveryPickerProvider"});

QCoro::Task<std::optional<QString>> LiveDeliveryPicker::useCurrentLocation() {
  auto live = ref_.read(liveLocationProvider);
  // The choice is set only after sharing has worked and the area has a usable name; until then the
  // earlier choice stands.
  const std::optional<QString> error = co_await live->shareNow();
  if (error) co_return error;
  const AsyncValue<std::optional<LivePlace>> now = ref_.read(liveLocationProvider)->state();
  const std::optional<LivePlace>* named = now.valueOrNull();
  // The pointer tells whether there is a value at all, the optional inside it whether a place was
  // named.
  if (named && *named && (*named)->isUsable()) {
    ref_.read(deliveryChoiceProvider)->set(DeliveryChoice{true, std::nullopt});
    co_return std::nullopt;
  }
  co_return QStringLiteral("Got your location, but couldn't name the area yet.");
}

QCoro::Task<> LiveDeliveryPicker::usePlace(QString placeId) {
  // Replaces the whole choice, so an earlier wish for the current location is cleared as well.
  ref_.read(deliveryChoiceProvider)->set(DeliveryChoice{false, placeId});
  co_return;
}
