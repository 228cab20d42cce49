#pragma once

#include <QDateTime>
#include <chrono>

#include "core/design/styled_text.h"
#include "core/utils/clock.h"

// How long a run has gone on, ticking once a second on the clock while it runs. New inputs never
// move it backwards: it goes on from the larger of what it shows and the reported time, and it
// stops at the shown time when the run stops.
class RunClock final : public StyledText {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kTick{1000};

  RunClock(std::chrono::milliseconds elapsed, bool running, const TextStyle& style = {},
           ColorFn color = {}, QWidget* parent = nullptr);

  void setInputs(std::chrono::milliseconds elapsed, bool running);
  // "m:ss" under an hour, else "h:mm:ss"; a negative time counts as none.
  static QString label(std::chrono::milliseconds elapsed);
  std::chrono::milliseconds shown() const;
  bool running() const { return running_; }

 protected:
  void showEvent(QShowEvent*) override;

 private:
  void restart();
  void refresh();

  std::chrono::milliseconds base_;
  QDateTime since_;
  bool running_;
  TimerHandle ticker_;
  bool started_ = false;
};
