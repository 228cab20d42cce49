#include "app/entry/brivo_main.h"

#include "app/startup/bootstrap.h"
#include "core/analytics/uncaught_errors.h"

void brivoMain(const QStringList& /*arguments: the application reads none*/,
               const BrivoHost& host) {
  runDetached(bootstrap(host));
}
