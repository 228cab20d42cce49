/*
 * Fetches one day and parses it in the client clock's zone; the local client copy keeps it alive
 * while the request is suspended.
 */
#include "features/daymap/data/day_map_api.h"

const Provider<DayMapApi> dayMapApiProvider([](Ref& ref) {
  return std::make_shared<DayMapApi>(ref.watch(apiClientProvider));
});

QCoro::Task<DayMap> DayMapApi::day(QDate day) {
  auto client = client_;
  const Query query{{QStringLiteral("date"), isoDate(day)}};
  const Json reply = co_await client->getJson(QStringLiteral("/v1/daymap"), query);
  DayMap map = DayMap::fromJson(reply, client->clock().timeZone());
  co_return map;
}
