#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>

// Completes once the object is destroyed (at once when it already is). It resumes from the event
// loop, never inside the object's destructor.
QCoro::Task<> untilDestroyed(QPointer<QObject> object);
