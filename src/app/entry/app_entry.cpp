#include "app/entry/app_entry.h"

#include "app/startup/bootstrap.h"
#include "core/analytics/uncaught_errors.h"

void startApp(const QStringList& /*arguments: the application reads none*/, const BrivoHost& host) {
  runDetached(bootstrap(host));
}
