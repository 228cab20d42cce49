#pragma once

#include <qcoro/qcorotask.h>

#include <QDate>
#include <memory>

#include "core/network/network_providers.h"
#include "features/daymap/domain/day_map.h"

// The service's day map: one calendar day at a time.
class DayMapApi {
 public:
  explicit DayMapApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // GET /v1/daymap?date=YYYY-MM-DD; failures of the service client pass unchanged.
  QCoro::Task<DayMap> day(QDate day);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<DayMapApi> dayMapApiProvider;
