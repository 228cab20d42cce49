#include "app/entry/brivo_main.h"

#include "app/startup/bootstrap.h"
#include "core/errors/detach.h"

namespace {

QCoro::Task<> start(BrivoHost host) {
  try {
    co_await bootstrap(host);
  } catch (...) {
    // Handed on whole to detach, which reports it; the window still opens, so that it can be
    // closed instead of running on unseen.
    if (host.contentReady) host.contentReady();
    throw;
  }
}

}  // namespace

void brivoMain(const QStringList& /*arguments: the application reads none*/,
               const BrivoHost& host) {
  detach(start(host), "bootstrap");
}
