/*
 * Returns one settable bottom inset whatever the widget, and emits changed() after each set, even
 * for an equal value.
 */
#pragma once

#include "core/platform/view_insets.h"

// Plays a keyboard rising and falling.
class FakeViewInsets final : public ViewInsets {
  Q_OBJECT
 public:
  qreal bottomInset(const QWidget*) const override { return bottom_; }
  void setBottom(qreal bottom) {
    bottom_ = bottom;
    emit changed();
  }

 private:
  qreal bottom_ = 0;
};
