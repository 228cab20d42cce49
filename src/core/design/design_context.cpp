/*
 * Lets a widget find the services of the container bound to it or to its closest bound ancestor.
 * One process-wide map links hosts to containers, and the lookup functions ask ProviderScope::of
 * first. Without a scope they fall back to a default object that later calls share.
 */
#include "core/design/design_context.h"

#include <QHash>
#include <QWidget>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/platform/system_appearance.h"
#include "core/platform/view_insets.h"

namespace {

QHash<const QObject*, ProviderContainer*>& scopes() {
  static QHash<const QObject*, ProviderContainer*> map;
  return map;
}

}  // namespace

// The map holds a plain pointer and does not own the container, so it has to outlive the binding.
void ProviderScope::attach(QWidget* host, ProviderContainer& container) {
  if (!host) return;
  // Attaching a host again replaces its container without adding a second destroyed handler. The
  // handler uses the dying object just as a key.
  if (!scopes().contains(host))
    QObject::connect(host, &QObject::destroyed, [](QObject* gone) { scopes().remove(gone); });
  scopes().insert(host, &container);
}

void ProviderScope::detach(QWidget* host) { scopes().remove(host); }

ProviderContainer* ProviderScope::of(const QWidget* context) {
  const auto& map = scopes();
  if (map.isEmpty()) return nullptr;
  // The search starts at the widget itself, so an inner scope wins over an outer one. A null
  // context finds nothing.
  for (const QWidget* w = context; w; w = w->parentWidget()) {
    auto it = map.constFind(w);
    if (it != map.constEnd()) return *it;
  }
  return nullptr;
}

std::shared_ptr<Clock> clockOf(const QWidget* context) {
  if (auto* c = ProviderScope::of(context)) return c->read(clockProvider);
  static const auto system = std::make_shared<SystemClock>();
  return system;
}

std::shared_ptr<SystemAppearance> appearanceOf(const QWidget* context) {
  if (auto* c = ProviderScope::of(context)) return c->read(systemAppearanceProvider);
  static const auto fixed = std::make_shared<FixedAppearance>();
  return fixed;
}

std::shared_ptr<ViewInsets> viewInsetsOf(const QWidget* context) {
  if (auto* c = ProviderScope::of(context)) return c->read(viewInsetsProvider);
  static const auto none = std::make_shared<NoViewInsets>();
  return none;
}

bool animationsDisabled(const QWidget* context) {
  return !appearanceOf(context)->animationsEnabled();
}

bool accessibleNavigationOn(const QWidget* context) {
  return appearanceOf(context)->accessibleNavigation();
}

QMargins safeAreaInsets(const QWidget*) { return {}; }
