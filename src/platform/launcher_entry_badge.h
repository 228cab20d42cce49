#pragma once

#include <QDBusConnection>

#include "core/platform/app_badge.h"
#include "platform/session_bus.h"

// The launcher-entry signal that KDE Plasma's task manager and the GNOME docks read to badge a
// program's icon: com.canonical.Unity.LauncherEntry.Update with the program's desktop entry and
// the count. A signal, not a call: where nothing listens it is dropped, and without a session
// bus nothing is sent at all.
class LauncherEntryBadge final : public AppBadge {
 public:
  static constexpr auto kAppUri = "application://brivo.desktop";
  static constexpr auto kInterface = "com.canonical.Unity.LauncherEntry";
  static constexpr auto kPath = "/com/canonical/unity/launcherentry/brivo";

  explicit LauncherEntryBadge(std::optional<QDBusConnection> bus = sessionBusIfAny());

  QCoro::Task<> set(int count) override;

 private:
  std::optional<QDBusConnection> bus_;
};
