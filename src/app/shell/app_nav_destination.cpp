/*
 * Holds the drawer's two fixed lists of destinations, each built on first use, and decides which
 * entry the current path belongs to. The order of entries is the order of the rows.
 */
#include "app/shell/app_nav_destination.h"

bool AppNavDestination::isActive(const QString& currentPath) const {
  if (path == QLatin1String("/")) return currentPath == QLatin1String("/");
  // The added slash keeps similar names apart: "/calls" is active on "/calls/7" but not on
  // "/calls-old". "/" is handled above, as it has no such prefix.
  return currentPath == path || currentPath.startsWith(path + QLatin1Char('/'));
}

const QList<AppNavDestination>& AppNavDestination::main() {
  static const QList<AppNavDestination> list{
      {"/", "Home", BrivoIcon::mic},
      {"/chats", "All chats", BrivoIcon::chatBubble, true},
      {"/calls", "All Calls", BrivoIcon::call},
      {"/day-map", "Day Map", BrivoIcon::calendar},
      {"/feed", "For You", BrivoIcon::sunny},
      {"/connectors", "Connected apps", BrivoIcon::bolt},
      {"/places", "Saved places", BrivoIcon::locationOn},
      {"/connections", "Trusted People and Places", BrivoIcon::group},
      {"/wallet", "Payment options", BrivoIcon::creditCard},
      {"/inputs", "What Brivo knows", BrivoIcon::sparkles},
      {"/invite", "Invite Friends", BrivoIcon::giftCard},
  };
  return list;
}

const QList<AppNavDestination>& AppNavDestination::more() {
  static const QList<AppNavDestination> list{
      {"/routines", "Routines", BrivoIcon::schedule},
      {"/passwords", "Passwords", BrivoIcon::key},
  };
  return list;
}
