#pragma once

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/apps/domain/inbox_controls.h"

// The inbox reading switches of the signed-in user, as shown: the service's value with every
// change not yet confirmed applied over it; none when the service has no switches for this user
// (404). A change shows at once and is sent in order with the other changes, one request after
// another, the queue going on past failures; a failed change falls back to the service's value
// unless a newer change of the same switch waits. Results for an earlier user are dropped.
class InboxControlsNotifier final : public AsyncNotifier<std::optional<InboxControls>> {
  Q_OBJECT
 public:
  explicit InboxControlsNotifier(Ref& ref);

  // Loads the switches again. Never fails: a failure shows as the error state.
  QCoro::Task<> refresh();
  // Flips one switch. Fails with its request's failure; nothing when there are no switches.
  QCoro::Task<> set(InboxClass kind, bool on);

 private:
  // One request of the queue; the next waits until it has finished, whatever its result.
  class Link;
  QCoro::Task<> send(InboxClass kind, bool on, int number);
  void settleChange(InboxClass kind, int number);
  std::optional<InboxControls> shown() const;
  void publishShown();

  Ref& ref_;
  std::optional<InboxControls> server_;
  std::map<InboxClass, bool> pending_;
  std::map<InboxClass, int> sequences_;
  int counter_ = 0;
  std::shared_ptr<Link> tail_;
};

extern const NotifierProvider<InboxControlsNotifier> inboxControlsProvider;

// What runs after a switch was turned off on the service: the For You deck loads again, since
// the service clears the cards it made from that mail. The For You feature fills it at start-up.
struct InboxSwitchedOffHook {
  std::function<void(ProviderContainer&)> run;
};
extern const Provider<InboxSwitchedOffHook> inboxSwitchedOffHookProvider;
