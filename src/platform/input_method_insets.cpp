#include "platform/input_method_insets.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QWidget>

InputMethodInsets::InputMethodInsets() {
  if (auto* im = QGuiApplication::inputMethod())
    connect(im, &QInputMethod::keyboardRectangleChanged, this, &ViewInsets::changed);
}

qreal InputMethodInsets::bottomInset(const QWidget* window) const {
  auto* im = QGuiApplication::inputMethod();
  if (!im || !window || !im->isVisible()) return 0;
  const QRectF keyboard = im->keyboardRectangle();  // in window coordinates
  if (keyboard.isEmpty()) return 0;
  const QRectF area = QRectF(QPointF(0, 0), window->window()->size());
  const QRectF covered = keyboard.intersected(area);
  return covered.isEmpty() ? 0 : area.bottom() - covered.top();
}
