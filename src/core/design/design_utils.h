#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPainterPath>
#include <QString>

class QWidget;

// A back stack reachable from the widgets it hosts: the application's router, or a plain
// navigator such as an open sheet. The widget that hosts one inherits this interface.
class NavigationHost {
 public:
  virtual ~NavigationHost() = default;
  virtual bool isRouter() const = 0;
  virtual bool canPop() const = 0;
  virtual void pop() = 0;
  // Replaces the location (routers only).
  virtual void go(const QString& location) = 0;
};

// A scaffold that may have a drawer (the shell); its widget inherits this interface.
class DrawerHost {
 public:
  virtual ~DrawerHost() = default;
  virtual bool hasDrawer() const = 0;
  virtual void openDrawer() = 0;
};

// Goes back from a screen: a modal navigator directly above pops; else the router pops when it
// can and otherwise goes to the fallback; with no router, the nearest navigator pops if it can.
void goBack(QWidget* context, const QString& fallback = QStringLiteral("/"));

// A tappable area with hover and press feedback, the base of every tappable element.
class Tappable : public QAbstractButton {
  Q_OBJECT
 public:
  explicit Tappable(QWidget* parent = nullptr);
  bool hovered() const { return hovered_; }

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // The state layer over shape: base at 8 % while hovered, 12 % while pressed.
  void paintInk(QPainter& painter, const QPainterPath& shape, const QColor& base,
                qreal hoverOpacity = 0.08, qreal pressOpacity = 0.12) const;

 private:
  void syncCursor();
  bool hovered_ = false;
  bool keyboardFocus_ = false;  // focus shows only when it came from the keyboard
};

QPainterPath stadiumPath(const QRectF& rect);
QPainterPath roundedPath(const QRectF& rect, qreal radius);

// The colour a fraction t of the way from a to b, channel by channel (alpha too).
QColor lerpColor(const QColor& a, const QColor& b, qreal t);
