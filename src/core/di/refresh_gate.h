#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// One refresh of a list at a time. A refresh asked for while one is on its way runs once after it,
// however many were asked for meanwhile, so a burst of change events makes at most one request in
// flight and one waiting. Each ask completes once a refresh that started after it has ended: its
// caller then reads what the service had when it asked, or newer.
class RefreshGate {
 public:
  RefreshGate() = default;
  RefreshGate(const RefreshGate&) = delete;
  RefreshGate& operator=(const RefreshGate&) = delete;
  // Once the gate (and so its owner) is gone, no waiting refresh starts.
  ~RefreshGate();

  // Runs `refresh` by the rule above. It reports its own failures: one that throws ends the
  // waiting refresh too, and the error goes to the ask that started it.
  QCoro::Task<> run(std::function<QCoro::Task<>()> refresh);

 private:
  struct State;
  std::shared_ptr<State> state_;
};
