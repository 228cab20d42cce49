#include "loopback_port_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {
// One file for the whole machine, as the port is; not below TMPDIR, which two runs may set apart.
constexpr auto kLockPath = "/tmp/brivo-loopback-port.lock";
}  // namespace

LoopbackPortLock::LoopbackPortLock() {
  fd_ = ::open(kLockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0)
    throw std::runtime_error(std::string("cannot open the port lock: ") + std::strerror(errno));
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    ::close(fd_);
    throw std::runtime_error(std::string("cannot take the port lock: ") + std::strerror(error));
  }
}

LoopbackPortLock::~LoopbackPortLock() {
  // Closing the file releases the lock.
  if (fd_ >= 0) ::close(fd_);
}
