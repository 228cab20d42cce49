#pragma once

#include <QStringList>

#include "app/brivo_app.h"

// Builds the application inside the host's content area.
void startApp(const QStringList& arguments, const BrivoHost& host);
