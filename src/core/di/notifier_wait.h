#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

#include "core/di/provider.h"

// Completes once `ready()` holds, asked now and after each change of the notifier: true then,
// false when the notifier is destroyed first. It resumes from the event loop, never inside the
// notifier's own publish.
QCoro::Task<bool> untilState(NotifierBase* notifier, std::function<bool()> ready);
