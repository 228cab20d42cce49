#pragma once

#include <QList>
#include <QString>

#include "core/design/brivo_icons.h"

// One entry of the drawer's navigation.
struct AppNavDestination {
  QString path;
  QString label;
  BrivoIcon icon;
  bool showsWaitingCount = false;  // the row counts the conversations waiting for the user

  // "/" only on "/" itself; any other destination on its path and everything below it.
  bool isActive(const QString& currentPath) const;

  static const QList<AppNavDestination>& main();
  static const QList<AppNavDestination>& more();
};
