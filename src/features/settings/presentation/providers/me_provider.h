#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "core/auth/session_state.h"
#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "features/auth/domain/app_user.h"

class SettingsApi;

// The signed-in account as the service describes it (GET /v1/me), fetched anew for another
// user. A transport failure gets one more try after a short pause; any other failure, and the
// second try's, is the value's error.
class MeNotifier final : public AsyncNotifier<AppUser> {
  Q_OBJECT
 public:
  // Long enough for a dropped connection to come back, short enough not to be noticed.
  static constexpr std::chrono::seconds kRetryPause{2};

  explicit MeNotifier(Ref& ref);

  // Fetches the record again while the one there is stays readable (a failed fetch keeps it
  // too): readers that ask meanwhile see the user they saw before.
  QCoro::Task<> reload();

 private:
  std::optional<QString> uid_;
  std::shared_ptr<SettingsApi> api_;
  std::shared_ptr<Clock> clock_;
};

extern const NotifierProvider<MeNotifier> meProvider;

// Lets the connection supervisor fetch the record again; start-up binds it as
// meRecordTargetsProvider.
class MeRecordProviderTargets : public MeRecordTargets {
 public:
  void invalidate(ProviderContainer& container) const override;
  void invalidateIfFailed(ProviderContainer& container) const override;
};
