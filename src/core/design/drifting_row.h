#pragma once

#include <QMap>
#include <QWidget>
#include <functional>

#include "core/design/motion.h"

struct DriftingRowOptions {
  qreal itemGap = 8;
  qreal leadIn = 8;  // from the left edge to item 0 when the row first shows
  qreal speed = 24;  // logical pixels per second
  Clock::Duration resumeDelay{3000};
  int verticalPadding = 4;
  bool enabled = true;  // false: the row stands still (it still scrolls by hand)
};

// An endless strip of items that drifts slowly to the left, stops while the user holds it and
// starts again a few seconds after they let go. Items are made only as they come into view;
// only the first copy of each item to the right of the start is made as the "original".
class DriftingRow : public QWidget {
  Q_OBJECT
 public:
  using ItemBuilder = std::function<QWidget*(int index, bool original)>;

  DriftingRow(int count, ItemBuilder builder, DriftingRowOptions options = {},
              QWidget* parent = nullptr);

  // The scroll position: 0 is the start of item 0; it starts at −leadIn.
  qreal offset() const { return offset_; }
  void setOffset(qreal offset);
  bool isHeld() const { return held_; }
  bool isDrifting() const { return ticker_.isRunning(); }
  bool isWaitingToResume() const { return resume_.isActive(); }

  struct Placed {
    qint64 position;  // …, −2, −1 to the left of the anchor, 0, 1, 2, … to the right
    int item;
    bool original;
    int x;  // in the row
    QWidget* widget;
  };
  // The items on screen, left to right.
  QList<Placed> placed() const;

  // The drift test, redone after every change that may affect it.
  void syncDrift();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  void measure();
  void relayout();
  qreal leftOf(qint64 position) const;
  int itemAt(qint64 position) const;
  void watch(QWidget* item);
  void hold();
  void letGo();
  void dragTo(qreal x);

  int count_;
  ItemBuilder builder_;
  DriftingRowOptions options_;
  QList<qreal> widths_;
  QList<qreal> prefix_;  // start of each item within one cycle
  qreal cycle_ = 0;
  int itemHeight_ = 0;
  qreal offset_;
  QMap<qint64, QWidget*> children_;
  FrameTicker ticker_;
  std::chrono::microseconds lastElapsed_{0};
  TimerHandle resume_;
  bool held_ = false;
  bool pressed_ = false;
  bool dragging_ = false;
  qreal dragStartX_ = 0;
  qreal dragStartOffset_ = 0;
  QMetaObject::Connection appearance_;
};
