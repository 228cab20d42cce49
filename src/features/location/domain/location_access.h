#pragma once

#include "core/errors/app_exception.h"

// What the application may know of the device's position.
enum class LocationAccess {
  undecided,  // not asked yet, or the platform cannot tell
  granted,
  denied,  // the user refused, for good
  off,     // the device's location services are switched off
};

// A fix that access stopped: `off` or `denied`.
class LocationDenied : public AppException {
 public:
  explicit LocationDenied(LocationAccess access);
  LocationAccess access() const { return access_; }

 private:
  LocationAccess access_;
};

// A fix the platform could not give. A time-out is told apart, so that a second, less exact
// attempt can follow it.
class PositionUnavailable : public AppException {
 public:
  enum class Reason { timedOut, failed };
  explicit PositionUnavailable(Reason reason);
  Reason reason() const { return reason_; }

 private:
  Reason reason_;
};
