#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>
#include <functional>

#include "core/design/app_palette.h"

class QPainter;

// The marks of the shell and the drawer that the shared icon set does not carry, drawn from the
// same Material Symbols face.
enum class ShellIcon {
  mic,
  chatBubble,
  call,
  calendar,
  sunny,
  bolt,
  locationOn,
  group,
  creditCard,
  sparkles,
  giftCard,
  schedule,
  key,
  wifiOff,
  add,
  lightMode,
  darkMode,
};

// The face's ligature name ("credit_card") and its code point.
QString shellIconName(ShellIcon icon);
char32_t shellIconCodepoint(ShellIcon icon);

void paintShellIcon(QPainter& painter, const QRectF& box, ShellIcon icon, const QColor& color,
                    qreal size);

// One mark as a widget; its colour is read from the palette on every paint.
class ShellIconView : public QWidget {
  Q_OBJECT
 public:
  using ColorFn = std::function<QColor(const AppPalette&)>;
  ShellIconView(ShellIcon icon, qreal size, ColorFn color = {}, QWidget* parent = nullptr);

  ShellIcon icon() const { return icon_; }
  void setIcon(ShellIcon icon);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ShellIcon icon_;
  qreal size_;
  ColorFn color_;
};
