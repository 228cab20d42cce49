#pragma once

#include "core/platform/view_insets.h"

// Qt's input method: reports the on-screen keyboard where the platform has one.
class InputMethodInsets final : public ViewInsets {
  Q_OBJECT
 public:
  InputMethodInsets();
  qreal bottomInset(const QWidget* window) const override;
};
