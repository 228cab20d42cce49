#pragma once

#include <memory>
#include <optional>

#include "core/di/provider_container.h"

// A counter that keys the home composer: every reset builds the composer afresh.
class HomeFreshStart final : public Notifier<int> {
  Q_OBJECT
 public:
  explicit HomeFreshStart(Ref& ref) : Notifier(0), ref_(ref) {}

  // Resets the home screen: empties a first message held on home, ends the home call mode where
  // it exists and bumps the counter. Never fails.
  void start();

 private:
  Ref& ref_;
};

extern const NotifierProvider<HomeFreshStart> homeFreshStartProvider;

// Whether the user has connected any app: none while the app list has not loaded.
class HasConnectedApp final : public Notifier<std::optional<bool>> {
  Q_OBJECT
 public:
  explicit HasConnectedApp(Ref& ref);
  // Reads the app list again.
  void refresh();

 private:
  Ref& ref_;
};

extern const NotifierProvider<HasConnectedApp> hasConnectedAppProvider;
