#include "app/entry/brivo_main.h"

#include "app/startup/bootstrap.h"
#include "core/errors/detach.h"

void brivoMain(const QStringList& /*arguments: the application reads none*/,
               const BrivoHost& host) {
  detach(bootstrap(host), "bootstrap");
}
