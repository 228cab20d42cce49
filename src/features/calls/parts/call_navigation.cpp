/*
 * Finds the navigator to push routes on, asking the widget first and the container second.
 */
#include "features/calls/parts/call_navigation.h"

#include "core/di/provider_container.h"
#include "core/navigation/navigator.h"

Navigator& navigatorFor(const QWidget* widget, ProviderContainer& container) {
  if (Navigator* shown = Navigator::of(widget)) return *shown;
  return *container.read(navigatorProvider);
}
