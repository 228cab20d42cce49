#include "platform/session_bus.h"

#include <QFileInfo>

bool sessionBusReachable() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  // The usual place of a systemd user session's bus, which clients find without the variable.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

std::optional<QDBusConnection> sessionBusIfAny() {
  if (sessionBusReachable()) return QDBusConnection::sessionBus();
  return std::nullopt;
}
