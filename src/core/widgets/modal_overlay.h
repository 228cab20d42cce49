#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "core/design/design_utils.h"

// A modal layer over the whole window: a scrim that swallows input, and a panel. Tapping the
// scrim or pressing Escape (the back action) dismisses it; keyboard focus stays inside while it
// is up. It is a navigator of its own, so goBack from its content closes it.
class ModalOverlay : public QWidget, public NavigationHost {
  Q_OBJECT
 public:
  explicit ModalOverlay(QWidget* window);
  ~ModalOverlay() override;

  // The overlay on top of a window, or null.
  static ModalOverlay* topmost(const QWidget* window);

  // Closes without a result, as tapping outside does.
  void dismiss();
  bool isClosed() const { return closed_; }

  bool isRouter() const override { return false; }
  bool canPop() const override { return !closed_; }
  void pop() override { dismiss(); }
  void go(const QString&) override {}

 signals:
  void closed();

 protected:
  // The panel the content sits on; taps outside it dismiss.
  virtual QWidget* panel() const = 0;
  // Places the panel for the overlay's current size.
  virtual void layoutPanel() = 0;
  // What to report when the overlay closes without a result (dismissed, or its window went
  // away); called at most once.
  void setDismissal(std::function<void()> dismissal) { dismissal_ = std::move(dismissal); }
  // Ends the overlay once its result has been delivered.
  void finish();
  // Called first in the destructor of a subclass whose dismissal reads the subclass's members:
  // an overlay destroyed while open (its window went away) reports the dismissal while they
  // still exist; the base's own destructor would run after they are gone.
  void dismissOnTeardown();

  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent*) override;

 private:
  void keepFocusInside(QWidget* now);

  QPointer<QWidget> window_;
  void deliverDismissal();

  QPointer<QWidget> focusBefore_;
  std::function<void()> dismissal_;
  bool closed_ = false;
  QMetaObject::Connection focusWatch_;
};

// The window a context belongs to, where modal layers and toasts go; null without a context.
QWidget* overlayHostOf(QWidget* context);
