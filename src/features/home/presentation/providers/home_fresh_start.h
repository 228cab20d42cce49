#pragma once

#include <memory>

#include "core/di/provider_container.h"

// A counter that keys the home composer: every reset builds the composer afresh.
class HomeFreshStart final : public Notifier<int> {
  Q_OBJECT
 public:
  explicit HomeFreshStart(Ref& ref) : Notifier(0), ref_(ref) {}

  // Resets the home screen: ends the home call mode where it exists and bumps the counter.
  // Never fails.
  void start();

 private:
  Ref& ref_;
};

extern const NotifierProvider<HomeFreshStart> homeFreshStartProvider;
