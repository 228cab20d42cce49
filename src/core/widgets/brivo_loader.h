#pragma once

#include <QWidget>
#include <optional>

#include "core/design/motion.h"

// Three dots that hop one after another, each once per 900 ms cycle.
class BrivoLoader : public QWidget {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kCycle{900};

  explicit BrivoLoader(qreal size, std::optional<QColor> color = std::nullopt,
                       QWidget* parent = nullptr);

  struct Dot {
    qreal lift;     // logical pixels upward
    qreal opacity;  // 0.35 at rest, 1 at the top of the hop
  };
  // Dot i (0, 1, 2) at cycle value t in [0, 1) for a loader of the given size.
  static Dot dotAt(int i, qreal t, qreal size);
  static qreal dotDiameter(qreal size) { return size / 4.2; }

  qreal cycleValue() const { return cycle_->value(); }
  bool isRunning() const { return cycle_->isAnimating(); }
  QColor currentColor() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  qreal size_;
  std::optional<QColor> color_;
  ClockAnimation* cycle_;
};
