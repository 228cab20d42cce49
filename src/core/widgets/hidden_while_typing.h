#pragma once

#include <QWidget>
#include <memory>

#include "core/design/motion.h"

class OverflowEffect;
class ViewInsets;

// Shows the child while the on-screen keyboard is down and folds it away (240 ms) while it is up.
class HiddenWhileTyping : public QWidget {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kSwitch{240};

  explicit HiddenWhileTyping(QWidget* child, QWidget* parent = nullptr);

  bool keyboardUp() const { return up_; }
  // How much of the child shows now (0..1), eased.
  qreal shown() const;
  // Times the keyboard flag changed (the element redoes its layout only then).
  int rebuilds() const { return rebuilds_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void readInset();

  QWidget* child_;
  ClockAnimation* switch_;
  OverflowEffect* effect_;
  std::shared_ptr<ViewInsets> insets_;
  QMetaObject::Connection watch_;
  bool up_ = false;
  int rebuilds_ = 0;
};
