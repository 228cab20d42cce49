#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "core/navigation/navigator.h"

class QWidget;

// The navigator that shows the screen, else the application's.
inline std::shared_ptr<Navigator> waNavigator(QWidget* screen, ProviderContainer& container) {
  if (Navigator* shown = Navigator::of(screen))
    return std::shared_ptr<Navigator>(std::shared_ptr<void>(), shown);
  return container.read(navigatorProvider);
}
