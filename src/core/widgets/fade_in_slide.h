#pragma once

#include <QWidget>

#include "core/design/motion.h"

class OverflowEffect;

// Fades the child in while it rises into place, once, when first shown.
class FadeInSlide : public QWidget {
  Q_OBJECT
 public:
  FadeInSlide(QWidget* child, Clock::Duration duration, qreal distance, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  // The eased value now: the child's opacity; it sits distance × (1 − value) below its place.
  qreal value() const;
  qreal offset() const;
  bool hasPlayed() const { return played_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void showEvent(QShowEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void apply();

  QWidget* child_;
  qreal distance_;
  ClockAnimation* run_;
  OverflowEffect* effect_ = nullptr;
  bool played_ = false;
};
