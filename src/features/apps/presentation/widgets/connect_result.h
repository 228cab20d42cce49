#pragma once

#include <QString>

#include "features/apps/domain/connected_apps.h"

class QWidget;

// Tells the user how a connect ended, as a toast over the widget's window: success for a
// connection (or one already there), a note to finish in the browser, an error when the page
// did not open, nothing when it did not connect. Callers without the app's name pass "The app".
void showConnectResult(QWidget* context, const QString& appName, ConnectResult result);
