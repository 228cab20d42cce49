#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/di/provider.h"

// The number on the application's icon in the launcher or dock.
class AppBadge {
 public:
  virtual ~AppBadge() = default;
  // Shows the count; 0 takes the badge away. Never fails: a desktop without badges ignores it.
  virtual QCoro::Task<> set(int count) = 0;
};

// Start-up binds the desktop's badge; the default draws nothing.
extern const Provider<AppBadge> appBadgeProvider;
