/*
 * Holds three kinds of state: today's date, the date on screen and one fetched map per date. Today
 * seeds the shown date and then moves independently of it. Each map starts loading when its
 * notifier is created, and refresh goes through the same load.
 */
#include "features/daymap/presentation/providers/day_map_providers.h"

#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/daymap/data/day_map_api.h"

const NotifierProvider<DayMapTodayNotifier> dayMapTodayProvider([](Ref& ref) {
  return std::make_shared<DayMapTodayNotifier>(ref);
});

const NotifierProvider<DayMapDateNotifier> dayMapDateProvider(
    [](Ref& ref) {
      // Read, not watched: today moving on at midnight leaves the shown day where it is.
      return std::make_shared<DayMapDateNotifier>(ref.read(dayMapTodayProvider)->state());
    },
    Lifetime::whileWatched);

const NotifierFamily<DayMapNotifier, QDate> dayMapProvider([](Ref& ref, const QDate& day) {
  return std::make_shared<DayMapNotifier>(ref, day);
});

DayMapTodayNotifier::DayMapTodayNotifier(Ref& ref)
    : Notifier<QDate>(ref.read(clockProvider)->localNow().date()), ref_(ref) {}

void DayMapTodayNotifier::readNow() {
  const QDate today = ref_.read(clockProvider)->localNow().date();
  // Publishing only a changed date lets callers ask as often as they like without redrawing.
  if (today != state()) setState(today);
}

DayMapNotifier::DayMapNotifier(Ref& ref, QDate day) : ref_(ref), day_(day) {
  (void)ref_.watchState(currentUidProvider);
  auto api = ref_.watch(dayMapApiProvider);
  // Captures copies instead of this, so the request does not depend on the notifier's members.
  auto fetch = [api, day] { return api->day(day); };
  detach(load(fetch), "day map: load");
}

QCoro::Task<> DayMapNotifier::refresh() {
  auto api = ref_.read(dayMapApiProvider);
  const QDate day = day_;
  auto fetch = [api, day] { return api->day(day); };
  co_await load(fetch);
}
