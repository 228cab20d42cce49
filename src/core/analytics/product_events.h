#pragma once

#include <QString>
#include <exception>

// The analytics tag of an error: the service's code, "http_" and the status, "network" or
// "unknown".
QString errorKind(const std::exception_ptr& error);
QString errorKind(const std::exception& error);
