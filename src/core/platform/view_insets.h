#pragma once

#include <QObject>
#include <memory>

#include "core/di/provider.h"

class QWidget;

// The part of a window covered by an on-screen keyboard, in logical pixels. Desktop windows
// usually have none; Qt's input method reports one where the platform has such a keyboard.
class ViewInsets : public QObject {
  Q_OBJECT
 public:
  virtual qreal bottomInset(const QWidget* window) const = 0;

 signals:
  void changed();
};

// No keyboard ever covers the window.
class NoViewInsets final : public ViewInsets {
  Q_OBJECT
 public:
  qreal bottomInset(const QWidget*) const override { return 0; }
};

// Start-up binds the input method's; the default has no keyboard.
extern const Provider<ViewInsets> viewInsetsProvider;
