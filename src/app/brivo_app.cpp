/*
 * Passes the program's arguments and host straight on to startApp().
 */
#include "app/brivo_app.h"

#include "app/entry/app_entry.h"

void brivoMain(const QStringList& arguments, const BrivoHost& host) { startApp(arguments, host); }
