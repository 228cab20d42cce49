#pragma once

#include <QPointer>
#include <QString>

#include "app/router/app_router.h"
#include "core/design/design_utils.h"
#include "core/design/motion.h"
#include "core/di/provider_container.h"

class AppDrawer;
class MenuVisibility;
class OfflineBanner;
class ProviderContainer;
class ShareLocationOnOpen;
class AppMenuButton;
class DrawerOverlay;
class EdgeSwipeArea;
class StatusBarScrim;

// The frame around every in-app page: a column at most 480 wide with the connection banner on
// top and the page below it, the floating menu button, and the navigation drawer.
class AppShell : public ShellFrame, public DrawerHost {
  Q_OBJECT
 public:
  static constexpr int kMaxColumnWidth = 480;

  AppShell(ProviderContainer& container, QWidget* pages, QWidget* parent = nullptr);
  ~AppShell() override;

  void setLocation(const QString& path, bool showMenu) override;
  QString path() const { return path_; }
  bool showMenu() const { return showMenu_; }

  bool hasDrawer() const override { return true; }
  void openDrawer() override;
  void closeDrawer();
  bool isDrawerOpen() const;
  // The open drawer, or null.
  AppDrawer* drawer() const;

  OfflineBanner* banner() const { return banner_; }
  MenuVisibility* menuVisibility() const { return menuVisibility_; }
  AppMenuButton* menuButton() const { return menuButton_; }
  QWidget* column() const { return column_; }
  StatusBarScrim* scrim() const { return scrim_; }
  // The strip along the leading edge that opens the drawer with a swipe; shown only with the menu.
  EdgeSwipeArea* edgeSwipe() const { return edgeSwipe_; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void layoutFloating();
  void syncScrim();

  ProviderContainer& container_;
  QString path_;
  bool showMenu_ = true;
  ShareLocationOnOpen* locationShare_;
  QWidget* body_;
  QWidget* column_;
  OfflineBanner* banner_;
  MenuVisibility* menuVisibility_;
  StatusBarScrim* scrim_;
  EdgeSwipeArea* edgeSwipe_;
  AppMenuButton* menuButton_;
  QPointer<DrawerOverlay> overlay_;
};

// The shell's floating menu button. On "/" it follows the home call mode: while call mode is on
// it shows a back arrow that ends call mode instead of opening the drawer.
class AppMenuButton : public QWidget {
  Q_OBJECT
 public:
  AppMenuButton(ProviderContainer& container, QWidget* parent = nullptr);
  void setPath(const QString& path);
  // The round button inside ("open-drawer", or "menu-back" in call mode).
  QAbstractButton* button() const;
  bool backsOutOfCallMode() const { return callMode_; }

 private:
  void rebuild(bool callMode);

  ProviderContainer& container_;
  QString path_;
  Subscription callModeSub_;
  bool callMode_ = false;
  QWidget* inner_ = nullptr;
};

// The fade behind the status bar; a desktop window has no top inset, so it is empty there.
class StatusBarScrim : public QWidget {
  Q_OBJECT
 public:
  explicit StatusBarScrim(QWidget* parent = nullptr);
  // Its height for a top inset: nothing without one.
  static int heightFor(int topInset) { return topInset > 0 ? topInset + 12 : 0; }

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A narrow strip along the leading edge: dragging from it towards the page opens the drawer.
class EdgeSwipeArea : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 20;
  // How far the pointer must travel before the drag counts as a swipe.
  static constexpr int kSwipeDistance = 24;

  explicit EdgeSwipeArea(std::function<void()> onSwipe, QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> onSwipe_;
  std::optional<QPointF> pressedAt_;
};

// What start-up hands the router to build the shell.
ShellFrame* makeAppShell(QWidget* pages, ProviderContainer& container);
