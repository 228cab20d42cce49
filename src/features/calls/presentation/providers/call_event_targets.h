#pragma once

#include <QString>
#include <memory>

#include "core/di/provider_container.h"
#include "core/utils/json.h"

// What live events and the stream's resync ask of the calls feature: the call list
// (CallsNotifier of callsProvider) and one call on screen (CallNotifier of callProvider).
class CallsEventTarget {
 public:
  virtual ~CallsEventTarget() = default;
  virtual void upsert(const Json& call) = 0;
  virtual void refresh() = 0;
};

class CallEventTarget {
 public:
  virtual ~CallEventTarget() = default;
  virtual void apply(const Json& call) = 0;
};

// Finds the calls feature's live state without creating any; nothing until it binds its own.
class CallEventTargets {
 public:
  virtual ~CallEventTargets() = default;
  virtual CallsEventTarget* calls(ProviderContainer&) const { return nullptr; }
  virtual CallEventTarget* call(ProviderContainer&, const QString& /*callId*/) const {
    return nullptr;
  }
  // The call id of a phone call record; the feature reads the whole record
  // (PhoneCall::fromJson) and throws when it cannot.
  virtual QString callIdOf(const Json& call) const { return readString(call, "callId"); }
};

inline const Provider<CallEventTargets> callEventTargetsProvider([](Ref&) {
  return std::make_shared<CallEventTargets>();
});
