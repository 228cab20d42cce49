#include "app/shell/app_nav_destination.h"

bool AppNavDestination::isActive(const QString& currentPath) const {
  if (path == QLatin1String("/")) return currentPath == QLatin1String("/");
  return currentPath == path || currentPath.startsWith(path + QLatin1Char('/'));
}

const QList<AppNavDestination>& AppNavDestination::main() {
  static const QList<AppNavDestination> list{
      {"/", "Home", ShellIcon::mic},
      {"/chats", "All chats", ShellIcon::chatBubble, true},
      {"/calls", "All Calls", ShellIcon::call},
      {"/day-map", "Day Map", ShellIcon::calendar},
      {"/feed", "For You", ShellIcon::sunny},
      {"/connectors", "Connected apps", ShellIcon::bolt},
      {"/places", "Saved places", ShellIcon::locationOn},
      {"/connections", "Trusted People and Places", ShellIcon::group},
      {"/wallet", "Payment options", ShellIcon::creditCard},
      {"/inputs", "What Brivo knows", ShellIcon::sparkles},
      {"/invite", "Invite Friends", ShellIcon::giftCard},
  };
  return list;
}

const QList<AppNavDestination>& AppNavDestination::more() {
  static const QList<AppNavDestination> list{
      {"/routines", "Routines", ShellIcon::schedule},
      {"/passwords", "Passwords", ShellIcon::key},
  };
  return list;
}
