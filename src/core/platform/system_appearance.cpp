/*
 * Answers with Qt's accessibility state where a subclass gives none, and makes the fixed
 * appearance the default.
 */
#include "core/platform/system_appearance.h"

#include <QAccessible>

bool SystemAppearance::accessibleNavigation() const { return QAccessible::isActive(); }

void FixedAppearance::set(ColorScheme scheme, bool animations, bool accessibleNavigation) {
  scheme_ = scheme;
  animations_ = animations;
  accessible_ = accessibleNavigation;
  // Emitted once all three fields are set, so a listener reads the new values together; unchanged
  // values emit too.
  emit changed();
}

const Provider<SystemAppearance> systemAppearanceProvider(
    [](Ref&) -> std::shared_ptr<SystemAppearance> { return std::make_shared<FixedAppearance>(); });
