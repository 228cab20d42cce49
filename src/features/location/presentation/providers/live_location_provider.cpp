/*
 * Turns one device fix into the session's last fix and the place the service names for it. The
 * three public entry points differ in when they may start a share, but all end in once(), which
 * starts a flight or joins the running one. run() drives share() and then wakes the waiters. The
 * notifiers watch the signed-in user, so their state belongs to one session, and code that waits
 * takes what it needs before the wait.
 */
#include "features/location/presentation/providers/live_location_provider.h"

#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/utils/one_shot.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/location/data/device_location.h"
#include "features/location/data/location_api.h"

namespace {

constexpr auto kServicesOff = "Location Services are off. Turn them on in Settings.";
constexpr auto kAppDenied = "Location is off for Brivo. Turn it on in Settings.";
constexpr auto kNoFix = "Could not get a fix on where you are.";
constexpr auto kNotSaved = "Could not save your location. Try again.";

}  // namespace

const NotifierProvider<LastFixNotifier> lastFixProvider([](Ref& ref) {
  return std::make_shared<LastFixNotifier>(ref);
});

const NotifierProvider<ValueNotifier<bool>> openFixDoneProvider([](Ref& ref) {
  (void)ref.watchState(currentUidProvider);
  return std::make_shared<ValueNotifier<bool>>(false);
});

const NotifierProvider<LiveLocationNotifier> liveLocationProvider([](Ref& ref) {
  return std::make_shared<LiveLocationNotifier>(ref);
});

// ---- last fix ----

LastFixNotifier::LastFixNotifier(Ref& ref) : ref_(ref) {
  (void)ref_.watchState(currentUidProvider);
}

void LastFixNotifier::record(const GeoPoint& point) {
  setState(LastFix{ref_.read(clockProvider)->localNow(), point});
}

std::optional<GeoPoint> LastFixNotifier::fresh() const {
  if (!state()) return std::nullopt;
  const QDateTime now = ref_.read(clockProvider)->now();
  // Exactly 30 minutes, 1,800,000 ms, still passes; one millisecond more does not. msecsTo
  // compares instants, so a local stamp can be measured against now() in another zone.
  if (state()->at.msecsTo(now) > std::chrono::milliseconds(kFresh).count()) return std::nullopt;
  return state()->point;
}

// ---- live location ----

struct LiveLocationNotifier::Flight {
  // Waiters read the result only after this completes, so the result has to be stored first.
  OneShot done;
  std::optional<QString> result;
};

LiveLocationNotifier::LiveLocationNotifier(Ref& ref)
    : Notifier(AsyncValue<std::optional<LivePlace>>::data(std::nullopt)), ref_(ref) {
  (void)ref_.watchState(currentUidProvider);
  // The device outlives the session: a refusal it heard was given to the user before, and this
  // one is asked afresh.
  if (signedIn()) ref_.read(deviceLocationProvider)->forgetAccess();
}

bool LiveLocationNotifier::signedIn() const {
  return ref_.read(currentUidProvider)->state().has_value();
}

// A failed read becomes none, which callers treat as undecided: refreshIfAllowed() then does
// nothing, while shareOnOpen() may still go on to share.
QCoro::Task<std::optional<LocationAccess>> LiveLocationNotifier::readAccess() {
  auto device = ref_.read(deviceLocationProvider);
  try {
    const LocationAccess access = co_await device->access();
    co_return access;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

QCoro::Task<std::optional<QString>> LiveLocationNotifier::share() {
  const auto alive = lifetime_.token();
  // Taken now: a share that outlives this user's session records into that session's fix.
  auto device = ref_.read(deviceLocationProvider);
  auto lastFix = ref_.read(lastFixProvider);
  auto api = ref_.read(locationApiProvider);
  GeoPoint fix;
  try {
    fix = co_await device->current();
  } catch (const LocationDenied& denied) {
    co_return QString::fromUtf8(denied.access() == LocationAccess::off ? kServicesOff : kAppDenied);
  } catch (const std::exception&) {
    co_return QString::fromUtf8(kNoFix);
  }
  // Recorded before the report, so the position stays usable when the service cannot be reached.
  lastFix->record(fix);
  std::optional<LivePlace> named;
  try {
    // An answer without a place clears the current one below; an exception returns first and
    // leaves it as it was.
    named = co_await api->report(fix);
  } catch (const std::exception&) {
    co_return QString::fromUtf8(kNotSaved);
  }
  if (alive)
    setState(AsyncValue<std::optional<LivePlace>>::data(
        named ? std::optional<LivePlace>(named->reportedFrom(fix)) : std::nullopt));
  co_return std::nullopt;
}

QCoro::Task<> LiveLocationNotifier::run(std::shared_ptr<Flight> flight) {
  const auto alive = lifetime_.token();
  flight->result = co_await share();
  // Cleared as soon as it completes, whatever the outcome; a rebuilt notifier has its own.
  if (alive && inFlight_ == flight) inFlight_.reset();
  flight->done.complete();
}

QCoro::Task<std::optional<QString>> LiveLocationNotifier::once() {
  // This copy keeps the flight and its result alive after run() has reset inFlight_.
  std::shared_ptr<Flight> flight = inFlight_;
  if (!flight) {
    flight = std::make_shared<Flight>();
    // Set before run() is called, because a QCoro task runs at once up to its first suspension. A
    // share that finished there would otherwise be stored after its own clean-up and be joined
    // forever.
    inFlight_ = flight;
    detach(run(flight), "location: share");
  }
  co_await flight->done.wait();
  std::optional<QString> result = flight->result;
  co_return result;
}

QCoro::Task<std::optional<QString>> LiveLocationNotifier::shareNow() {
  std::optional<QString> result = co_await once();
  co_return result;
}

QCoro::Task<> LiveLocationNotifier::refreshIfAllowed() {
  if (!signedIn()) co_return;
  const std::optional<LocationAccess> access = co_await readAccess();
  if (access == LocationAccess::granted) (void)co_await once();
}

QCoro::Task<> LiveLocationNotifier::shareOnOpen() {
  const auto alive = lifetime_.token();
  // Taken before the first wait, so a call that outlives a change of user marks its own session's
  // flag.
  auto done = ref_.read(openFixDoneProvider);
  // Marked done whatever happens below, also when it raises.
  struct MarkDone {
    std::shared_ptr<ValueNotifier<bool>> done;
    ~MarkDone() { done->set(true); }
  } mark{done};
  if (!signedIn()) co_return;
  const std::optional<LocationAccess> access = co_await readAccess();
  // After a change of user this notifier must not start a share, which could prompt on behalf of
  // the former session.
  if (!alive) co_return;
  if (access == LocationAccess::denied || access == LocationAccess::off) co_return;
  if (access == LocationAccess::granted) {
    (void)co_await once();
    co_return;
  }
  // Undecided: this share may ask the user, once for this user; one in flight is still joined.
  if (asked_ && !inFlight_) co_return;
  // Set before the wait: a second call during the prompt joins the flight, and a call after it has
  // ended returns without asking again.
  asked_ = true;
  (void)co_await once();
}
