#pragma once

#include <QMargins>
#include <memory>

#include "core/utils/clock.h"

class QWidget;
class ProviderContainer;
class SystemAppearance;
class ViewInsets;

// Binds a provider container to a widget tree, so that design elements below the host find the
// application's clock and platform services. Outside any scope they use the system clock, no
// keyboard insets, and a light desktop with animations on.
class ProviderScope {
 public:
  static void attach(QWidget* host, ProviderContainer& container);
  static void detach(QWidget* host);
  static ProviderContainer* of(const QWidget* context);
};

std::shared_ptr<Clock> clockOf(const QWidget* context);
std::shared_ptr<SystemAppearance> appearanceOf(const QWidget* context);
std::shared_ptr<ViewInsets> viewInsetsOf(const QWidget* context);

// The platform asks for animations to be left out.
bool animationsDisabled(const QWidget* context);
// Someone navigates with assistive technology.
bool accessibleNavigationOn(const QWidget* context);

// Insets of the window that content keeps clear of. A desktop window has no system bars over
// its content, so they are all zero; the keyboard inset comes from ViewInsets.
QMargins safeAreaInsets(const QWidget* context);
