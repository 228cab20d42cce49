#pragma once

#include <memory>

#include "core/di/provider_container.h"

// What live events and the stream's resync ask of the For You deck (ForYouNotifier of
// forYouProvider).
class ForYouEventTarget {
 public:
  virtual ~ForYouEventTarget() = default;
  // Starts a reload and returns.
  virtual void refresh() = 0;
  // Whether a deck is held and it carries a pills list.
  virtual bool deckHasPills() const = 0;
};

// Finds the For You state without creating it; nothing until the feature binds its own.
class ForYouEventTargets {
 public:
  virtual ~ForYouEventTargets() = default;
  virtual ForYouEventTarget* forYou(ProviderContainer&) const { return nullptr; }
  // Invalidates meetingInvitesProvider when it exists.
  virtual void invalidateMeetingInvites(ProviderContainer&) const {}
};

inline const Provider<ForYouEventTargets> forYouEventTargetsProvider([](Ref&) {
  return std::make_shared<ForYouEventTargets>();
});
