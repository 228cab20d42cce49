/*
 * Filters the events of the whole application until something inside the content widget paints,
 * then removes the filter and runs the waiting callbacks from a zero timer.
 */
#include "first_frame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <utility>

FirstContentFrame::FirstContentFrame(QWidget* content) : QObject(content), content_(content) {
  QCoreApplication::instance()->installEventFilter(this);
}

void FirstContentFrame::whenPainted(std::function<void()> painted) {
  if (done_)
    QTimer::singleShot(0, this, std::move(painted));
  else
    waiting_.push_back(std::move(painted));
}

bool FirstContentFrame::eventFilter(QObject* watched, QEvent* event) {
  if (seen_ || event->type() != QEvent::Paint || !content_) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // A widget is not its own ancestor, so the bare content widget's painting does not count.
  if (!widget || !content_->isAncestorOf(widget)) return false;
  seen_ = true;
  QCoreApplication::instance()->removeEventFilter(this);
  // Once this paint (and the rest of the frame) is done.
  QTimer::singleShot(0, this, [this] {
    // Set before the callbacks run, so one that calls whenPainted again gets its own timer and
    // cannot grow the list being walked.
    done_ = true;
    for (auto& painted : std::exchange(waiting_, {})) painted();
  });
  return false;
}
