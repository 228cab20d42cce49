#pragma once

#include <QDBusConnection>

// Whether this session has a D-Bus session bus to talk to. Without one, asking Qt or libsecret
// for it may start dbus-launch and wait for it on the UI thread, for nothing: callers skip the
// bus at once instead.
bool sessionBusReachable();

// The session bus when there is one, else a connection that is not connected.
QDBusConnection sessionBusIfAny();
