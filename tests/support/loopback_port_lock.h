#pragma once

// Held by every test that binds the sign-in flow's fixed loopback port, for as long as the test
// runs. CTest already runs such tests of one run one at a time (loopback_port_lock.cmake); this
// lock also keeps apart two runs on one machine, such as two checkouts tested at once. Taking it
// waits while another process holds it; the system drops it when that process ends, however it
// ends, so the wait lasts at most as long as the other test may run.
class LoopbackPortLock {
 public:
  LoopbackPortLock();
  ~LoopbackPortLock();
  LoopbackPortLock(const LoopbackPortLock&) = delete;
  LoopbackPortLock& operator=(const LoopbackPortLock&) = delete;

 private:
  int fd_ = -1;
};
