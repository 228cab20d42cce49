#include "first_frame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

FirstContentFrame::FirstContentFrame(QWidget* content, std::function<void()> painted)
    : QObject(content), content_(content), painted_(std::move(painted)) {
  QCoreApplication::instance()->installEventFilter(this);
}

bool FirstContentFrame::eventFilter(QObject* watched, QEvent* event) {
  if (seen_ || event->type() != QEvent::Paint || !content_) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || !content_->isAncestorOf(widget)) return false;
  seen_ = true;
  QCoreApplication::instance()->removeEventFilter(this);
  // Once this paint (and the rest of the frame) is done.
  QTimer::singleShot(0, this, [this] { painted_(); });
  return false;
}
