/*
 * Shows a run's elapsed time as text that advances by itself between reports. The shown time is a
 * base plus the time since a start mark on the window's clock, and a repeating tick redraws it
 * while the run goes on. Until the first show there is no start mark, so the label simply holds
 * the reported time.
 */
#include "features/browser/presentation/widgets/run_clock.h"

#include "core/design/design_context.h"

RunClock::RunClock(std::chrono::milliseconds elapsed, bool running, const TextStyle& style,
                   ColorFn color, QWidget* parent)
    : StyledText(label(elapsed), style, std::move(color), parent),
      base_(elapsed),
      running_(running) {
  setObjectName(QStringLiteral("run-clock"));
  setMaxLines(1);
}

QString RunClock::label(std::chrono::milliseconds elapsed) {
  const qint64 s =
      std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
  // 3725 seconds give h 1, m 2 and r 5, shown as "1:02:05"; 65 seconds give "1:05".
  const qint64 h = s / 3600, m = (s % 3600) / 60, r = s % 60;
  const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
  if (h == 0) return QString::number(m) + u':' + two(r);
  return QString::number(h) + u':' + two(m) + u':' + two(r);
}

std::chrono::milliseconds RunClock::shown() const {
  if (!running_ || !since_.isValid()) return base_;
  return base_ + std::chrono::milliseconds(since_.msecsTo(clockOf(this)->now()));
}

void RunClock::setInputs(std::chrono::milliseconds elapsed, bool running) {
  if (!started_) {
    // Not shown yet: the time is taken, and the clock starts on the window's clock service.
    base_ = elapsed;
    running_ = running;
    refresh();
    return;
  }
  if (elapsed == base_ && running == running_) return;
  // shown() has to be read before running_ and since_ change. With 65 s on screen, a report of 62
  // s keeps 65 and one of 70 s moves on to 70.
  base_ = std::max(shown(), elapsed);
  running_ = running;
  restart();
}

void RunClock::showEvent(QShowEvent* event) {
  StyledText::showEvent(event);
  // The clock service is the window's: the base is taken once the clock has one.
  if (!started_) restart();
}

void RunClock::restart() {
  started_ = true;
  since_ = clockOf(this)->now();
  ticker_.cancel();
  if (running_) ticker_ = clockOf(this)->repeating(kTick, [this] { refresh(); });
  refresh();
}

void RunClock::refresh() { setText(label(shown())); }
