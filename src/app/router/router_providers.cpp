#include "app/router/router_providers.h"

#include "core/utils/log.h"

QCoro::Task<bool> openUrlUnbound(std::shared_ptr<LinkContext>, QString) {
  // The link itself is not logged: it may be a signed address.
  logLine("[router] No link opener is bound; the link was not opened");
  co_return false;
}
