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

class InputMethodInsets final : public ViewInsets {
  Q_OBJECT
 public:
  InputMethodInsets();
  qreal bottomInset(const QWidget* window) const override;
};

// Set by tests to play a keyboard rising and falling.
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

inline const Provider<ViewInsets> viewInsetsProvider([](Ref&) -> std::shared_ptr<ViewInsets> {
  return std::make_shared<InputMethodInsets>();
});
