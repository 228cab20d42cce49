/*
 * Keeps the inbox switches in two layers, the service's last value and the changes still under
 * way, and publishes the second laid over the first. Each change takes the next place in a queue
 * of links before it first suspends, then waits for the link ahead, sends its request and lets the
 * one behind go. A reply replaces the service's value and retires the change, unless a newer one
 * of the same switch has taken over.
 */
#include "features/apps/presentation/providers/inbox_controls_provider.h"

#include <QCoreApplication>

#include "core/analytics/analytics.h"
#include "core/analytics/product_events.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "features/apps/data/inbox_controls_api.h"
#include "features/auth/presentation/providers/auth_providers.h"

namespace {

// Turns a 404 into an empty value, so that callers treat it as a successful load; other errors
// pass through.
QCoro::Task<std::optional<InboxControls>> loadControls(std::shared_ptr<InboxControlsApi> api) {
  try {
    InboxControls controls = co_await api->get();
    co_return controls;
  } catch (const ApiException& e) {
    // This user has no inbox controls.
    if (e.status() == 404) co_return std::nullopt;
    throw;
  }
}

}  // namespace

// Holds a single waiter, which is enough because set() makes each link the tail and only the next
// call awaits it.
class InboxControlsNotifier::Link {
 public:
  bool done() const { return done_; }
  void finish() {
    done_ = true;
    // The handle is cleared first, so it is resumed once at most, and from the event loop rather
    // than inside finish(), where the finishing change still has work to do.
    if (auto waiter = std::exchange(waiter_, {}))
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
  }
  struct Awaiter {
    std::shared_ptr<Link> link;
    // No link means the first change of the queue, which goes straight on, as does one whose
    // predecessor is done.
    bool await_ready() const noexcept { return !link || link->done_; }
    void await_suspend(std::coroutine_handle<> waiter) const noexcept { link->waiter_ = waiter; }
    void await_resume() const noexcept {}
  };

 private:
  bool done_ = false;
  std::coroutine_handle<> waiter_;
};

InboxControlsNotifier::InboxControlsNotifier(Ref& ref) : ref_(ref) {
  (void)ref.watchState(currentUidProvider);
  auto api = ref.watch(inboxControlsApiProvider);
  auto loaded = [this, api]() -> QCoro::Task<std::optional<InboxControls>> {
    const auto alive = lifetime();
    std::optional<InboxControls> controls = co_await loadControls(api);
    // Skipped once the notifier has gone or been renewed, since server_ would no longer be its to
    // write.
    if (alive) server_ = controls;
    co_return controls;
  };
  detach(load(loaded), "load the inbox controls");
}

const NotifierProvider<InboxControlsNotifier> inboxControlsProvider([](Ref& ref) {
  return std::make_shared<InboxControlsNotifier>(ref);
});

const Provider<InboxSwitchedOffHook> inboxSwitchedOffHookProvider([](Ref&) {
  return std::make_shared<InboxSwitchedOffHook>();
});

std::optional<InboxControls> InboxControlsNotifier::shown() const {
  if (!server_) return std::nullopt;
  InboxControls controls = *server_;
  // If the service says on and a change to off is pending, the copy says off; server_ itself stays
  // as it was.
  for (const auto& [kind, on] : pending_) controls = controls.withClass(kind, on);
  return controls;
}

void InboxControlsNotifier::publishShown() { setData(shown()); }

QCoro::Task<> InboxControlsNotifier::refresh() {
  const auto alive = lifetime();
  auto api = ref_.read(inboxControlsApiProvider);
  const auto read = [&api] { return loadControls(api); };
  auto [controls, failure] = co_await settle(read);
  if (!alive) co_return;
  if (failure) {
    setState(AsyncValue<std::optional<InboxControls>>::error(failure));
    co_return;
  }
  if (*controls) {
    server_ = *controls;
    // Changes still pending stay on top of the value just read.
    publishShown();
    co_return;
  }
  setData(std::nullopt);
}

QCoro::Task<> InboxControlsNotifier::set(InboxClass kind, bool on) {
  const auto* value = state().valueOrNull();
  if (!value || !*value || !server_) co_return;
  track(*ref_.read(analyticsProvider), QStringLiteral("inbox_control_changed"),
        Json{{"control", toStd(wireName(kind))}, {"on", on}});

  const auto alive = lifetime();
  // Two quick flips of one switch get, say, 1 and 2; when the first reply arrives, settleChange()
  // finds 2 and leaves the newer flip pending.
  const int number = ++counter_;
  sequences_[kind] = number;
  pending_[kind] = on;
  publishShown();

  // Taken and replaced with no await between, so requests go out in the order of the calls.
  std::shared_ptr<Link> previous = tail_;
  auto mine = std::make_shared<Link>();
  tail_ = mine;
  // Named: GCC 12 destroys a temporary awaiter twice.
  const Link::Awaiter afterPrevious{previous};
  co_await afterPrevious;
  if (!alive) {
    // Even a dropped change must finish its link, or the changes queued behind it would wait
    // forever.
    mine->finish();
    co_return;
  }
  const auto run = [this, kind, on, number] { return send(kind, on, number); };
  // Only this link's own result reaches its caller; the queue goes on either way.
  const auto [failure] = co_await settle(run);
  // Must come before the rethrow, which would otherwise skip it and stall the queue.
  mine->finish();
  if (failure) std::rethrow_exception(failure);
  if (!alive || on) co_return;
  // The service clears the cards it made from that mail.
  if (const auto hook = ref_.read(inboxSwitchedOffHookProvider); hook->run)
    hook->run(ref_.container());
}

QCoro::Task<> InboxControlsNotifier::send(InboxClass kind, bool on, int number) {
  const auto alive = lifetime();
  auto api = ref_.read(inboxControlsApiProvider);
  const auto put = [&api, kind, on] { return api->set(kind, on); };
  auto [controls, failure] = co_await settle(put);
  // A reply for an earlier user is dropped, failure or not.
  if (!alive) co_return;
  if (failure) {
    settleChange(kind, number);
    std::rethrow_exception(failure);
  }
  // Set before settleChange(), which publishes; the other way round, the old value would show for
  // a moment.
  server_ = *controls;
  settleChange(kind, number);
}

void InboxControlsNotifier::settleChange(InboxClass kind, int number) {
  if (const auto found = sequences_.find(kind);
      found != sequences_.end() && found->second == number) {
    pending_.erase(kind);
    sequences_.erase(found);
  }
  // Published even when a newer change remains, because server_ may have changed for the other
  // switches.
  publishShown();
}
