#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "core/utils/lifetime_guard.h"
#include "features/location/domain/geo_point.h"
#include "features/location/domain/live_place.h"
#include "features/location/domain/location_access.h"

// The last device fix and when it was taken (local time).
struct LastFix {
  QDateTime at;
  GeoPoint point;
  bool operator==(const LastFix&) const = default;
};

// The last fix of the signed-in user's session; none again for another user.
class LastFixNotifier final : public Notifier<std::optional<LastFix>> {
  Q_OBJECT
 public:
  // A fix this old still says where the user is.
  static constexpr auto kFresh = std::chrono::minutes(30);

  explicit LastFixNotifier(Ref& ref);

  void record(const GeoPoint& point);
  // The fix when it was taken at most 30 minutes ago (a stamp later than now counts as fresh).
  std::optional<GeoPoint> fresh() const;

 private:
  Ref& ref_;
};

extern const NotifierProvider<LastFixNotifier> lastFixProvider;

// Whether the share made when the application opened has finished; false again for another user.
extern const NotifierProvider<ValueNotifier<bool>> openFixDoneProvider;

// The place the service named from the last reported fix, or none. Shares run one at a time for
// the whole application: whoever asks while one runs (opening, coming back to the front, a send,
// the delivery picker, the address search) joins it. A failed share leaves the place as it was.
class LiveLocationNotifier final : public Notifier<AsyncValue<std::optional<LivePlace>>> {
  Q_OBJECT
 public:
  explicit LiveLocationNotifier(Ref& ref);

  // Shares once when someone is signed in and access is granted; never asks the user.
  QCoro::Task<> refreshIfAllowed();
  // The share on opening and on every return to the front. With access undecided it may ask the
  // user, but only once for this user. Marks the open-time share done whatever happens.
  QCoro::Task<> shareOnOpen();
  // The share the user asked for: joins the one in flight or starts one; the sentence to show
  // when it failed, or none.
  QCoro::Task<std::optional<QString>> shareNow();

  bool asked() const { return asked_; }
  bool sharing() const { return static_cast<bool>(inFlight_); }

 private:
  struct Flight;
  QCoro::Task<std::optional<QString>> once();
  QCoro::Task<> run(std::shared_ptr<Flight> flight);
  QCoro::Task<std::optional<QString>> share();
  QCoro::Task<std::optional<LocationAccess>> readAccess();
  bool signedIn() const;

  Ref& ref_;
  std::shared_ptr<Flight> inFlight_;
  bool asked_ = false;
  // Last: see LifetimeGuard.
  LifetimeGuard lifetime_;
};

extern const NotifierProvider<LiveLocationNotifier> liveLocationProvider;
