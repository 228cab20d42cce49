#pragma once

#include <QDBusConnection>
#include <QGeoPositionInfoSource>
#include <QObject>
#include <functional>
#include <memory>

#include "core/utils/clock.h"
#include "core/utils/lifetime_guard.h"
#include "features/location/data/device_location.h"

class OneShot;
class PositionSourceThread;

// The device's position over Qt Positioning. Qt 6.4 has no permission API, and on Linux the
// system's location service (GeoClue) asks the user through its own agent, which a program
// cannot question: it learns the agent's answer only from a fix, which the agent lets through or
// refuses (asking the user first, or not, by its own rules). So access is `undecided` until a
// fix has told, `granted` after one came and `denied` after one was refused, until a new user
// signs in (`forgetAccess`). What the program cannot tell: whether a fix will make the agent ask;
// whether a refusal was the user's for good, for this once, or the system's location switch; and
// a choice changed in the system's settings since. A refusal therefore stops the shares the
// program makes on its own, but a fix the user asks for asks the location service again: a
// refusal the agent remembers comes back at once, and one the user has lifted since gives the
// fix.
//
// Qt's GeoClue source reports every failure of its calls to the service as a refusal. After one,
// the source is asked what the service offers: a service that no longer answers, or has nothing
// to locate with, failed, and the fix fails without a word on access. A failure of the client's
// own calls while the service still answers its questions cannot be told from a refusal.
//
// The source waits on the bus in its calls (building it, setting its methods, reading each fix),
// each as long as D-Bus lets a call go unanswered: it lives on a thread of its own, which hands
// back values only; what is known of access stays here, on the UI thread.
class PlatformDeviceLocation final : public DeviceLocation {
 public:
  // Makes the position source, or null when the platform has none. Called on the source's
  // thread.
  using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;
  // Whether the system's location service is there at all; asked once, off the UI thread's
  // waits.
  using ServiceCheck = std::function<QCoro::Task<bool>()>;

  // The time one attempt at a fix may take.
  static constexpr int kFixTimeoutMs = 15000;

  // `known` is the access before any fix: `undecided` for the system's service, `granted` for
  // a source no agent stands in front of (a replayed log).
  // The clock times each attempt at a fix.
  PlatformDeviceLocation(SourceFactory makeSource, ServiceCheck serviceRuns,
                         std::shared_ptr<Clock> clock,
                         LocationAccess known = LocationAccess::undecided);
  ~PlatformDeviceLocation() override;

  // `off` without the location service or a source; else what the last fix told (see above).
  QCoro::Task<LocationAccess> access() override;
  // One fix with every positioning method; after a time-out, once more without satellites.
  // Until a fix has come, each waits its turn among the system's prompts: the agent may ask.
  QCoro::Task<GeoPoint> current() override;
  // No reverse geocoder here: always none.
  QCoro::Task<std::optional<QString>> streetAddress(GeoPoint point) override;
  // Back to the access before any fix; a fix under way tells nothing any more.
  void forgetAccess() override;

 private:
  // Whether the service runs, checked once; callers meanwhile wait for the same check.
  QCoro::Task<bool> serviceRunning();
  // Whether the source's thread made a source, asked once.
  QCoro::Task<bool> sourceMade();
  // A yes or no asked once: callers that come while it is asked wait for the same answer.
  struct KeptAnswer {
    std::optional<bool> answer;
    std::shared_ptr<OneShot> asking;
  };
  QCoro::Task<bool> answerOnce(KeptAnswer& kept, std::function<QCoro::Task<bool>()> ask);
  QCoro::Task<GeoPoint> fix();
  QCoro::Task<GeoPoint> attempt(QGeoPositionInfoSource::PositioningMethods methods);

  ServiceCheck serviceRuns_;
  std::shared_ptr<Clock> clock_;
  std::unique_ptr<PositionSourceThread> thread_;
  KeptAnswer serviceRunning_;
  KeptAnswer sourceMade_;
  const LocationAccess before_;
  LocationAccess known_;
  // Counts the times access was forgotten: a fix started before the last time tells nothing.
  int forgotten_ = 0;
  // Last: see LifetimeGuard.
  LifetimeGuard lifetime_;
};

// The timeout of each question put to a bus about GeoClue.
inline constexpr int kBusQuestionTimeoutMs = 5000;

// Whether GeoClue is on the bus (running, or started when asked), asked without blocking: the
// questions are answered through the event loop.
QCoro::Task<bool> geoClueOnBus(QDBusConnection bus);
// The same on the system bus, connected to on a thread of its own (connecting waits on the bus,
// as long as D-Bus lets it when the bus is stuck). Without a system bus no connection is tried.
QCoro::Task<bool> geoClueOnSystemBus();

// Over the NMEA log when one is named (it is replayed as positions), else over the system's own
// source; each attempt at a fix timed on the clock.
std::unique_ptr<DeviceLocation> newPlatformDeviceLocation(const QString& nmeaLog,
                                                          std::shared_ptr<Clock> clock);
