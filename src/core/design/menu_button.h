#pragma once

#include <QEvent>
#include <QMargins>
#include <QWidget>
#include <functional>

class GlassBox;
class QAbstractButton;

// The shell's flag above a page: whether its floating menu button shows over the page.
class MenuVisibility : public QWidget {
  Q_OBJECT
 public:
  MenuVisibility(bool visible, QWidget* child, QWidget* parent = nullptr);

  // The nearest flag above the widget; true when there is none.
  static bool of(const QWidget* context);
  // Sent to the widgets below when the flag changes (and only then).
  static QEvent::Type changeEventType();
  // Whether a widget that reads the flag must read it again on this event of its own: the flag
  // changed, the widget moved, or it shows (a page is often built before it is put under the
  // shell's flag, which reparents the page and not the widgets inside it).
  static bool mayHaveChanged(const QEvent* event);

  void setMenuVisible(bool visible);
  bool menuVisible() const { return visible_; }

 private:
  bool visible_;
};

// The floating round button of the shell: opens the drawer, or goes back when given an action.
class MenuButton : public QWidget {
  Q_OBJECT
 public:
  // The button's width and height.
  static constexpr int kSize = 44;

  explicit MenuButton(std::function<void()> onBack = {}, QWidget* parent = nullptr);

  // The room the floating button takes at the top of a page: the top safe inset plus 12.
  static int clearance(const QWidget* context);
  // Opens the drawer of the nearest scaffold above that has one.
  static void openDrawer(QWidget* context);

  QAbstractButton* button() const { return button_; }

 private:
  QAbstractButton* button_;
};

// The insets of a settings-style list: 20 at the sides, clear of the menu button on top and of
// the bottom safe area (plus 40) below.
QMargins screenListPadding(const QWidget* context);
