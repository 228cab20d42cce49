#pragma once

#include <QString>
#include <exception>

#include "core/analytics/analytics.h"

// The analytics tag of an error: the service's code, "http_" and the status, "network" or
// "unknown".
QString errorKind(const std::exception_ptr& error);
QString errorKind(const std::exception& error);

// Records one of a feature's own product events (snake_case names the feature owns). The caller
// does not wait.
void track(Analytics& analytics, const QString& event, const Json& properties = Json::object());
