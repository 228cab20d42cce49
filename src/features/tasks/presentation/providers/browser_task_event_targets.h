#pragma once

#include <QString>
#include <memory>

#include "core/di/provider_container.h"
#include "core/utils/json_types.h"

// What live events and the stream's resync ask of a conversation's browser task state
// (BrowserTaskNotifier of browserTaskProvider).
class BrowserTaskEventTarget {
 public:
  virtual ~BrowserTaskEventTarget() = default;
  virtual void applyUpdated(const Json& data) = 0;
  virtual void applyStep(const Json& data) = 0;
  virtual void refreshSoon(bool now) = 0;
  // Whether a task is held (the state's value is not none).
  virtual bool hasTask() const = 0;
};

// Finds a conversation's browser task state without creating it; nothing until the tasks
// feature binds its own.
class BrowserTaskEventTargets {
 public:
  virtual ~BrowserTaskEventTargets() = default;
  virtual BrowserTaskEventTarget* browserTask(ProviderContainer&,
                                              const QString& /*conversationId*/) const {
    return nullptr;
  }
};

inline const Provider<BrowserTaskEventTargets> browserTaskEventTargetsProvider([](Ref&) {
  return std::make_shared<BrowserTaskEventTargets>();
});
