#pragma once

#include <QDBusConnection>
#include <optional>

// Whether this session has a D-Bus session bus to talk to. Without one, asking Qt or libsecret
// for it may start dbus-launch and wait for it on the UI thread, for nothing: callers skip the
// bus at once instead.
bool sessionBusReachable();

// The session bus when there is one, else none. Without a bus no connection object is made at all:
// any QDBusConnection, even one that never connects, starts Qt's D-Bus thread, and a thread the
// program does not need slows its start (on a virtual machine most of all).
std::optional<QDBusConnection> sessionBusIfAny();
