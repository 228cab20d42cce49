#pragma once

#include <QGeoCoordinate>
#include <QGeoPositionInfoSource>
#include <QTimer>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "location_module/platform_device_location.h"

// What a scripted position source answers, and what was asked of it. The source lives on its
// own thread, so the test reads and writes through a lock.
class PositionScript {
 public:
  using Error = QGeoPositionInfoSource::Error;
  using Methods = QGeoPositionInfoSource::PositioningMethods;

  // A position, or an error.
  struct Outcome {
    std::optional<QGeoCoordinate> at;
    Error error = QGeoPositionInfoSource::NoError;
  };
  struct Request {
    int timeoutMs;
    Methods methods;
  };

  static Outcome at(double lat, double lng) { return {QGeoCoordinate(lat, lng)}; }
  static Outcome failing(Error error) { return {std::nullopt, error}; }

  void add(Outcome outcome) {
    const std::lock_guard lock(mutex_);
    outcomes_.push_back(outcome);
  }
  // What the source says it offers; none once the service behind it stopped answering.
  void offer(Methods methods) {
    const std::lock_guard lock(mutex_);
    offers_ = methods;
  }
  std::vector<Request> requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
  }

  // Records a request and takes the next outcome, if any.
  std::optional<Outcome> take(Request request) {
    const std::lock_guard lock(mutex_);
    requests_.push_back(request);
    if (outcomes_.empty()) return std::nullopt;
    Outcome next = outcomes_.front();
    outcomes_.pop_front();
    return next;
  }
  Methods offers() const {
    const std::lock_guard lock(mutex_);
    return offers_;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Outcome> outcomes_;
  std::vector<Request> requests_;
  Methods offers_ = QGeoPositionInfoSource::AllPositioningMethods;
};

// Answers each request in turn with the next scripted outcome, a moment later as a real source
// does.
class ScriptedSource final : public QGeoPositionInfoSource {
 public:
  ScriptedSource(std::shared_ptr<PositionScript> script, QObject* parent)
      : QGeoPositionInfoSource(parent), script_(std::move(script)) {}

  void requestUpdate(int timeout) override {
    const auto next = script_->take({timeout, preferredPositioningMethods()});
    if (!next) return;
    QTimer::singleShot(0, this, [this, outcome = *next] {
      if (outcome.at) {
        QGeoPositionInfo info(*outcome.at, QDateTime::currentDateTimeUtc());
        info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, 25);
        emit positionUpdated(info);
      } else {
        emit errorOccurred(outcome.error);
      }
    });
  }
  QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
  PositioningMethods supportedPositioningMethods() const override { return script_->offers(); }
  int minimumUpdateInterval() const override { return 1000; }
  Error error() const override { return NoError; }
  void startUpdates() override {}
  void stopUpdates() override {}

 private:
  std::shared_ptr<PositionScript> script_;
};

// A factory of sources over the script.
inline PlatformDeviceLocation::SourceFactory scriptedSources(
    std::shared_ptr<PositionScript> script) {
  return [script](QObject* parent) -> QGeoPositionInfoSource* {
    return new ScriptedSource(script, parent);
  };
}
