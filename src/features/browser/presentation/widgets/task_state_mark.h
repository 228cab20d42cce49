#pragma once

#include <QWidget>

#include "records/browser_task.h"

// The 16 x 16 mark of a run's state beside its label: a pulsing dot while working, a paused
// circle while waiting, the loader while stopping, and a still mark once over.
class TaskStateMark final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSize = 16;
  static constexpr std::chrono::milliseconds kPulse{1300};

  explicit TaskStateMark(BrowseState state, QWidget* parent = nullptr);
  void setState(BrowseState state);
  BrowseState state() const { return state_; }
  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  BrowseState state_;
  QWidget* mark_ = nullptr;
};
