#pragma once

// What the home screen's widgets share; private to them.
#include <QString>
#include <QWidget>
#include <memory>

#include "core/design/page_margin.h"
#include "core/di/provider_container.h"
#include "core/navigation/navigator.h"

namespace home_parts {

// The side margin of the home page.
inline constexpr int kSide = kPageMargin;

// The widget, painting no background of its own.
inline QWidget* transparent(QWidget* w) {
  w->setAttribute(Qt::WA_TranslucentBackground);
  return w;
}

// Goes to (or pushes) a location through the widget's navigator, else the container's.
inline void goTo(QWidget* widget, ProviderContainer& container, const QString& location,
                 bool push) {
  std::shared_ptr<Navigator> keep;
  Navigator* navigator = Navigator::of(widget);
  if (!navigator) {
    keep = container.read(navigatorProvider);
    navigator = keep.get();
  }
  push ? navigator->push(location) : navigator->go(location);
}

}  // namespace home_parts
